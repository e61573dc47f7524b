#include "outcome/apply_changes.hpp"

#include "commands/argument_batches.hpp"
#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/signals.hpp"
#include "commands/text.hpp"
#include "outcome/changed_files.hpp"
#include "outcome/checkout_content.hpp"
#include "outcome/pending_writes.hpp"
#include "outcome/unstaged_changes.hpp"
#include "outcome/working_files.hpp"
#include "trees/temporary_index.hpp"

#include <csignal>
#include <optional>
#include <unordered_set>

namespace gvf::outcome {

namespace {

std::vector<std::string> names_of(const std::vector<ChangedFile>& files)
{
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const ChangedFile& file : files) {
        names.push_back(file.name);
    }
    return names;
}

// Leaves out the files outside the sparse checkout, saying so.
void leave_out_sparse_files(std::vector<ChangedFile>& files, int verbosity)
{
    std::unordered_set<std::string> outside = outside_sparse_checkout(names_of(files));
    if (outside.empty()) {
        return;
    }
    std::vector<ChangedFile> kept;
    for (ChangedFile& file : files) {
        if (outside.count(file.name) == 0) {
            kept.push_back(std::move(file));
        } else if (verbosity >= 0) {
            commands::write_error_line("skipping " + commands::display_name(file.name) +
                                       ": outside the sparse checkout");
        }
    }
    files = std::move(kept);
}

void pick_hunks(const trees::TemporaryIndexScope& scope, const std::string& new_tree,
                const std::vector<std::string>& names)
{
    commands::Command base = commands::git_command(
        {"--literal-pathspecs", "restore", "--patch", "--source=" + new_tree, "--worktree", "--"});
    for (const commands::Command& command : commands::argument_batches(base, names, commands::argument_room())) {
        commands::IgnoreTerminalInterrupts interactive;
        commands::SpawnOptions spawn;
        spawn.env = &scope.environment();
        spawn.interactive = true;
        commands::Process process(command, std::move(spawn));
        int status = process.wait();
        if (status == -SIGINT) {
            // The user pressed Ctrl-C at the prompt: Git has said what it had to.
            commands::fatal_stop(128 + SIGINT);
        }
        if (status != 0) {
            commands::die(commands::command_returned(command, status));
        }
    }
}

// What each file must still hold right before it is replaced: the content that was formatted
// (working-tree side), or what the working copy held when the run looked at it (staged side).
std::vector<std::optional<std::string>> expected_contents(const std::vector<ChangedFile>& files,
                                                          discovery::Side side)
{
    if (side == discovery::Side::working_tree) {
        std::vector<std::optional<std::string>> expected;
        for (const ChangedFile& file : files) {
            expected.emplace_back(file.old_blob);
        }
        return expected;
    }
    return hash_working_files(names_of(files));
}

void check_unchanged(const std::vector<ChangedFile>& files, const std::vector<std::optional<std::string>>& expected)
{
    std::vector<std::optional<std::string>> now = hash_working_files(names_of(files));
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!expected[i] || now[i] != expected[i]) {
            commands::die(commands::display_name(files[i].name) + " changed while it was being formatted; run again");
        }
    }
}

void write_files(const std::vector<ChangedFile>& files, const std::vector<std::optional<std::string>>& expected)
{
    PendingWrites writes;
    CheckoutContent content;
    for (const ChangedFile& file : files) {
        writes.add(file.name, file.new_mode == "100755", [&](const PendingWrites::Writer& write) {
            content.read(file.new_blob, file.name, write);
        });
    }
    check_unchanged(files, expected);
    writes.replace_all();
}

}  // namespace

std::vector<std::string> apply_changes(const std::string& old_tree, const std::string& new_tree,
                                       const ApplyRequest& request)
{
    std::vector<ChangedFile> files = read_changed_files(old_tree, new_tree);
    leave_out_sparse_files(files, request.verbosity);
    std::vector<std::string> names = names_of(files);
    if (files.empty()) {
        return names;
    }
    if (!request.force) {
        std::vector<UnstagedChange> unstaged = find_unstaged_changes(names);
        if (!unstaged.empty()) {
            report_unstaged_changes(unstaged, request.side == discovery::Side::index);
            commands::fatal_stop(2);
        }
    }
    if (request.patch) {
        trees::temporary_index_file(old_tree, [&](const trees::TemporaryIndexScope& scope) {
            pick_hunks(scope, new_tree, names);
        });
        return names;
    }
    write_files(files, expected_contents(files, request.side));
    return names;
}

}  // namespace gvf::outcome
