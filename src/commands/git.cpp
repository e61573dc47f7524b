#include "commands/git.hpp"

#include "commands/run.hpp"

namespace gvf::commands {

Command git_command(std::initializer_list<std::string_view> words)
{
    Command command{"git"};
    for (std::string_view word : words) {
        command.emplace_back(word);
    }
    return command;
}

std::string git_dir()
{
    return run(git_command({"rev-parse", "--git-dir"}));
}

std::string show_toplevel()
{
    return run(git_command({"rev-parse", "--show-toplevel"}));
}

std::string path_word(const std::string& name)
{
    if (!name.empty() && name.front() == '-') {
        return "./" + name;
    }
    return name;
}

}  // namespace gvf::commands
