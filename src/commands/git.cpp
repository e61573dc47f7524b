#include "commands/git.hpp"

#include "commands/run.hpp"
#include "commands/text.hpp"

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
    // Asked once: the repository does not move during a run, and an absolute path stays right
    // when the run moves to the top level.
    static std::string known;
    if (known.empty()) {
        // Outside a repository this is the run's first question to Git; Git's own message says it.
        RunOptions only_gits_message;
        only_gits_message.name_command = false;
        known = run(git_command({"rev-parse", "--absolute-git-dir"}), only_gits_message);
    }
    return known;
}

std::string show_toplevel()
{
    // Inside the repository directory Git's own "must be run in a work tree" says it best.
    RunOptions only_gits_message;
    only_gits_message.name_command = false;
    return run(git_command({"rev-parse", "--show-toplevel"}), only_gits_message);
}

RunDirectory find_run_directory()
{
    CapturedRun toplevel = capture(git_command({"rev-parse", "--show-toplevel"}));
    std::string path(trim_line_ends(toplevel.output.out));
    if (toplevel.status == 0 && !path.empty()) {
        return {path, true};
    }
    // An answer on the first line, then the path, which may hold a newline of its own.
    std::string answers = run(git_command({"rev-parse", "--is-bare-repository", "--absolute-git-dir"}));
    if (answers.starts_with("true\n")) {
        return {answers.substr(5), false};
    }
    // A working tree Git cannot name: its own message says why.
    return {show_toplevel(), true};
}

std::string path_word(const std::string& name)
{
    if (!name.empty() && name.front() == '-') {
        return "./" + name;
    }
    return name;
}

}  // namespace gvf::commands
