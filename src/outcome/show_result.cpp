#include "outcome/show_result.hpp"

#include "commands/git.hpp"
#include "commands/signals.hpp"

namespace gvf::outcome {

namespace {

int run_on_terminal(commands::Command command)
{
    commands::IgnoreTerminalInterrupts interactive;
    commands::Process process(std::move(command), commands::SpawnOptions{});
    return process.wait();
}

}  // namespace

int print_diff(const std::string& old_tree, const std::string& new_tree)
{
    return run_on_terminal(commands::git_command(
        {"diff", "--no-ext-diff", "--no-textconv", "--diff-filter=M", "--exit-code", old_tree, new_tree}));
}

int print_diffstat(const std::string& old_tree, const std::string& new_tree)
{
    return run_on_terminal(
        commands::git_command({"diff", "--no-ext-diff", "--no-textconv", "--diff-filter=M", "--exit-code", "--stat",
                               old_tree, new_tree}));
}

}  // namespace gvf::outcome
