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

// The repository directory as `git rev-parse --git-dir` prints it; outside a repository the
// run ends with Git's message alone.
std::string git_dir();

// The absolute path of the working tree's top level.
std::string show_toplevel();

// A path word that no command can read as an option: a name beginning with "-" gets "./".
std::string path_word(const std::string& name);

}  // namespace gvf::commands
