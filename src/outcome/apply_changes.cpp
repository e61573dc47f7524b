#include "outcome/apply_changes.hpp"

#include "commands/argument_batches.hpp"
#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/run.hpp"
#include "commands/signals.hpp"
#include "commands/text.hpp"
#include "trees/temporary_index.hpp"

namespace gvf::outcome {

namespace {

void refuse_unstaged_changes(const std::vector<std::string>& names)
{
    std::string report;
    for (const std::string& part :
         commands::run_in_batches(commands::git_command({"--literal-pathspecs", "diff-files", "--name-status", "--"}), names, {}, false)) {
        if (!part.empty()) {
            report += (report.empty() ? "" : "\n") + part;
        }
    }
    if (report.empty()) {
        return;
    }
    commands::write_error_line("The following files would be modified but have unstaged changes:");
    commands::write_error_line(report);
    commands::write_error_line("Please commit, stage, or stash them first.");
    commands::fatal_stop(2);
}

void check_out_files(const trees::TemporaryIndexScope& scope, const std::vector<std::string>& names)
{
    commands::RunOptions options;
    options.env = &scope.environment();
    commands::Command base = commands::git_command({"checkout-index", "-f", "--"});
    std::vector<commands::Command> batches = commands::argument_batches(base, names, commands::argument_room());
    if (batches.size() == 1) {
        commands::run(batches.front(), options);
        return;
    }
    // Too many names for one command line: Git reads them from its input instead.
    std::string input;
    for (const std::string& name : names) {
        input += name;
        input += '\0';
    }
    options.input = input;
    commands::run(commands::git_command({"checkout-index", "-f", "-z", "--stdin"}), options);
}

void pick_hunks(const trees::TemporaryIndexScope& scope, const std::string& new_tree)
{
    commands::Command command = commands::git_command({"checkout", "--patch", new_tree});
    commands::IgnoreTerminalInterrupts interactive;
    commands::SpawnOptions spawn;
    spawn.env = &scope.environment();
    commands::Process process(command, std::move(spawn));
    int status = process.wait();
    if (status != 0) {
        commands::die(commands::command_returned(command, status));
    }
}

}  // namespace

std::vector<std::string> apply_changes(const std::string& old_tree, const std::string& new_tree, bool force,
                                       bool patch_mode)
{
    std::vector<std::string> names = commands::split_nul_names(commands::run(
        commands::git_command({"diff-tree", "--diff-filter=M", "-r", "-z", "--name-only", old_tree, new_tree})));
    if (!force && !names.empty()) {
        refuse_unstaged_changes(names);
    }
    if (patch_mode) {
        trees::temporary_index_file(old_tree, [&](const trees::TemporaryIndexScope& scope) { pick_hunks(scope, new_tree); });
    } else if (!names.empty()) {
        trees::temporary_index_file(new_tree,
                                    [&](const trees::TemporaryIndexScope& scope) { check_out_files(scope, names); });
    }
    return names;
}

}  // namespace gvf::outcome
