#pragma once
// Where a command's program is, and what kind of file it is, for the two cases that starting it
// does not settle by itself.
//
// A program file without a "#!" line is refused by the system (ENOEXEC); Git and the shells run
// it with /bin/sh, and so does the tool, which needs the file that the search of PATH found. A
// script whose "#!" line names a missing interpreter is refused as if the script were missing
// (ENOENT); the tool tells the two apart by looking for the file itself.

#include <optional>
#include <string>

namespace gvf::commands {

// The shell that runs a program file without a "#!" line.
extern const char* const k_script_shell;

// The path a first word stands for: as it is when it holds "/", else the first entry of PATH (of
// the tool's own environment, as the search that starts children uses it; "/bin:/usr/bin" when
// PATH is not set, and an empty entry meaning the current directory) that holds an executable
// regular file of that name. Nothing when there is none.
std::optional<std::string> find_program(const std::string& word);

// Whether the file at `path` begins with "#!".
bool starts_with_interpreter_line(const std::string& path);

}  // namespace gvf::commands
