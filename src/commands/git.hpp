#pragma once
// Git's commands as the tool calls them: started by the name "git" from PATH, in the current
// directory, with the tool's environment unless a caller gives another.

#include "commands/process.hpp"

#include <initializer_list>
#include <string>
#include <string_view>

namespace gvf::commands {

// "git" followed by `words`.
Command git_command(std::initializer_list<std::string_view> words);

// The repository directory's absolute path, asked of Git once a run; outside a repository the
// run ends with Git's message alone.
std::string git_dir();

// The absolute path of the working tree's top level.
std::string show_toplevel();

// Whether HEAD names a commit (else the branch is unborn, or HEAD is broken).
bool head_names_a_commit();

// The three are answered by one `git rev-parse`, asked once a run, where a working tree is;
// elsewhere each question is Git's own, with Git's message when it fails.
// An `EarlyRepositoryQuery` starts that one at once, so that it runs while the run reads its
// configuration, and has it answered (its child reaped) when it goes, whatever the run did.
class EarlyRepositoryQuery {
public:
    EarlyRepositoryQuery();
    ~EarlyRepositoryQuery();
    EarlyRepositoryQuery(const EarlyRepositoryQuery&) = delete;
    EarlyRepositoryQuery& operator=(const EarlyRepositoryQuery&) = delete;
};

// Where a run works: the working tree's top level, or, in a bare repository, the repository
// directory's absolute path, since no step that reads only commits needs a checkout. (Inside the
// repository directory of one that has a working tree, Git's own message stops the run: Git
// reads the attributes of that repository only in its working tree.)
struct RunDirectory {
    std::string path;
    bool has_working_tree = true;
};
RunDirectory find_run_directory();

// A path word that no command can read as an option: a name beginning with "-" gets "./".
std::string path_word(const std::string& name);

}  // namespace gvf::commands
