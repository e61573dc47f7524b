#include "outcome/show_result.hpp"

#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/signals.hpp"

#include <unistd.h>

namespace gvf::outcome {

namespace {

// On a terminal Git writes straight to it (or its pager); elsewhere its output passes through the
// tool, which notices a failed write that Git's diff would not report.
int run_on_terminal(commands::Command command)
{
    commands::IgnoreTerminalInterrupts interactive;
    commands::SpawnOptions spawn;
    spawn.interactive = true;
    bool on_terminal = isatty(1) == 1;
    if (!on_terminal) {
        spawn.out = commands::StreamSpec::pipe();
    }
    commands::Process process(std::move(command), std::move(spawn));
    if (!on_terminal) {
        commands::copy_to_standard_output(process.output().get());
        process.output().close();
    }
    return process.wait();
}

}  // namespace

commands::Command result_diff_command(const std::string& old_tree, const std::string& new_tree, bool diffstat)
{
    commands::Command command =
        commands::git_command({"diff", "--no-ext-diff", "--no-textconv", "--diff-filter=M", "--exit-code"});
    if (diffstat) {
        command.push_back("--stat");
    }
    command.push_back(old_tree);
    command.push_back(new_tree);
    return command;
}

int print_diff(const std::string& old_tree, const std::string& new_tree)
{
    return run_on_terminal(result_diff_command(old_tree, new_tree, false));
}

int print_diffstat(const std::string& old_tree, const std::string& new_tree)
{
    return run_on_terminal(result_diff_command(old_tree, new_tree, true));
}

}  // namespace gvf::outcome
