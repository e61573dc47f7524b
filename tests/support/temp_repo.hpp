#pragma once
// A throwaway Git repository for integration tests, isolated from the machine's Git setup.
//
// Every command runs with an environment built from scratch: a temporary HOME with its own
// global configuration, GIT_CONFIG_NOSYSTEM=1, fixed author and committer names and dates,
// LC_ALL=C, TZ=UTC, no pager, and no GIT_* variable of the test's own environment. PATH holds
// the built git-varn-format and the stand-in formatter (unless a test takes the formatter
// away), then the system's directories. The stand-in formatter logs its calls to
// `formatter_log()`. The directory is removed after a passing test and kept (its path printed)
// after a failing one.

#include "support/child.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gvf::testing {

// The bytes of the file at `path`; empty when it cannot be read.
std::string read_file(const std::string& path);

struct ToolRun {
    std::vector<std::string> args;
    std::string subdirectory;                  // relative to the top level; empty: the top level
    std::map<std::string, std::string> env;    // added to (or replacing) the isolated environment
    std::vector<std::string> unset_env;        // removed from it
    std::string input;
    bool with_formatter = true;                // the stand-in formatter's directory on PATH
    std::optional<unsigned long> stack_limit;  // the run's stack limit (its room for a command line)
    std::optional<unsigned long> file_size_limit;  // the largest file the run may write
    std::vector<int> ignored_signals;          // signals the run starts with ignored
};

class TempRepo {
public:
    TempRepo();
    ~TempRepo();
    TempRepo(const TempRepo&) = delete;
    TempRepo& operator=(const TempRepo&) = delete;

    // The scratch directory holding the repository ("repo") and its HOME ("home").
    const std::string& root() const { return m_root; }
    // The top level of the working tree, or a path inside it.
    std::string path(const std::string& relative = "") const;

    void write(const std::string& relative, const std::string& content);
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;

    // Runs git in the top level (or `subdirectory`); fails the test when `must_succeed` and git fails.
    ChildResult git(const std::vector<std::string>& args, bool must_succeed = true,
                    const std::string& subdirectory = "");
    // `git add -A` and a commit; returns the commit id.
    std::string commit_all(const std::string& message = "commit");

    // Runs `git varn-format` with the given words.
    ChildResult run_tool_with(const ToolRun& run);
    ChildResult run_tool(const std::vector<std::string>& args);

    // The isolated environment a run would get.
    std::vector<std::string> environment(const ToolRun& run) const;

    std::string formatter_log() const;
    void clear_formatter_log();

    // Raw bytes of the user's index, for before/after comparisons.
    std::string index_bytes() const;

    static std::string tool_dir();
    static std::string stand_in_dir();
    static std::string source_dir();
    static std::string build_dir();

private:
    std::string m_root;
    int m_commit_count = 0;
};

}  // namespace gvf::testing
