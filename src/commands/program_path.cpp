/*
 * Finds the executable file a command word stands for, as a shell would, and tells whether a file
 * begins with "#!". Nothing is run, and a file that cannot be examined counts as not found or as
 * having no such line.
 */
#include "commands/program_path.hpp"

#include "commands/fd.hpp"
#include "commands/text.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gvf::commands {

const char* const k_script_shell = "/bin/sh";

namespace {

bool is_executable_file(const std::string& path)
{
    struct stat status;
    // A directory can pass the X_OK test as well, hence the check for a regular file; `stat`
    // follows symbolic links.
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> find_program(const std::string& word)
{
    if (word.find('/') != std::string::npos) {
        return is_executable_file(word) ? std::optional<std::string>(word) : std::nullopt;
    }
    const char* search_path = std::getenv("PATH");
    for (std::string_view directory : split_text(search_path != nullptr ? search_path : "/bin:/usr/bin", ':')) {
        // An empty entry in PATH means the current directory, so the bare word is tried.
        std::string candidate = directory.empty() ? word : std::string(directory) + "/" + word;
        if (is_executable_file(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool starts_with_interpreter_line(const std::string& path)
{
    Fd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    char start[2] = {};
    return file.valid() && read(file.get(), start, sizeof start) == 2 && start[0] == '#' && start[1] == '!';
}

}  // namespace gvf::commands
