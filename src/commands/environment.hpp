#pragma once
// The environments children run with.
//
// The tool's own environment is the user's, prepared once at the start of the run
// (`prepare_tool_environment`) and never changed afterwards: every child that is given no other
// environment gets it, the formatter above all. A child that must see something else (Git
// working on a temporary index) gets an `Environment`: a copy of the tool's, with the variables
// that differ set.

#include <string>
#include <string_view>
#include <vector>

namespace gvf::commands {

class Environment {
public:
    // A copy of the tool's environment as it is now.
    static Environment capture();

    // Sets `name` to `value`, replacing an earlier value.
    void set(std::string_view name, std::string_view value);

    // A NULL-terminated array for posix_spawn; valid while this object lives unchanged.
    char* const* envp() const { return m_pointers.data(); }

private:
    void point();

    std::vector<std::string> m_entries;
    std::vector<char*> m_pointers;
};

// Makes the tool's environment the one every command of the run can rely on, before any child
// starts and while the current directory is still the one the user started in:
//   - GIT_DIFF_OPTS and GIT_EXTERNAL_DIFF are removed, so that Git's diffs keep the words the tool
//     gives them (no context lines, no other program's output);
//   - GIT_OPTIONAL_LOCKS=0, so that no command that only reads writes the user's index;
//   - core.safecrlf off (added last to the command-line settings Git was given), since the
//     tool's blobs are never committed;
//   - a relative GIT_DIR or GIT_WORK_TREE becomes absolute, so that it still names the same
//     directory after the run moves to the top level; a GIT_WORK_TREE without GIT_DIR gets the
//     GIT_DIR of the repository Git finds from the current directory (one `git rev-parse`,
//     after the variables above are set), as Git itself takes that pair.
void prepare_tool_environment();

}  // namespace gvf::commands
