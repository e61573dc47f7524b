#include "outcome/apply_changes.hpp"

#include "commands/argument_batches.hpp"
#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/run.hpp"
#include "commands/signals.hpp"
#include "commands/text.hpp"
#include "outcome/changed_files.hpp"
#include "outcome/checkout_content.hpp"
#include "outcome/merge_formatting.hpp"
#include "outcome/pending_writes.hpp"
#include "outcome/unstaged_changes.hpp"
#include "outcome/working_files.hpp"
#include "trees/conversion_check.hpp"
#include "trees/temporary_index.hpp"
#include "trees/tree_writer.hpp"

#include <csignal>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace gvf::outcome {

namespace {

std::vector<std::string> names_of(const ChangedFiles& files)
{
    std::vector<std::string> names;
    names.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        names.emplace_back(files[i].name);
    }
    return names;
}

NameAt name_at(const ChangedFiles& files)
{
    return [&files](std::size_t i) { return files[i].name; };
}

// Leaves out the files outside the sparse checkout, saying so.
void leave_out_sparse_files(ChangedFiles& files, int verbosity)
{
    std::unordered_set<std::string> outside = outside_sparse_checkout(files.size(), name_at(files));
    if (outside.empty()) {
        return;
    }
    files.remove_if([&](const ChangedFile& file) {
        if (outside.count(std::string(file.name)) == 0) {
            return false;
        }
        if (verbosity >= 0) {
            commands::write_error_line("skipping " + commands::display_name(file.name) +
                                       ": outside the sparse checkout");
        }
        return true;
    });
}

// How each file gets its new content, decided once every working copy has been looked at.
struct Plan {
    ChangedFiles files;
    // Whether a working copy must still hold what was formatted right before it is replaced
    // (else what the plan saw).
    std::vector<bool> formatted_here;
    // What the plan saw of the working copies that must stay as seen, where that is not the
    // unformatted blob (nothing: missing).
    std::unordered_map<std::size_t, std::optional<std::string>> seen_otherwise;
    // Whether the formatting is merged into the working copy instead of written over it.
    std::vector<bool> merged;
    // Whether a checkout converts the file's content (line endings, filters).
    std::vector<bool> converted;

    // What the working copy of a file must still hold right before it is replaced.
    std::optional<std::string_view> expected(std::size_t i) const
    {
        if (!formatted_here[i]) {
            if (auto seen = seen_otherwise.find(i); seen != seen_otherwise.end()) {
                return seen->second;
            }
        }
        return files[i].old_blob;
    }
};

Plan make_plan(ChangedFiles files, const ApplyRequest& request)
{
    Plan plan;
    plan.formatted_here.assign(files.size(), false);
    plan.merged.assign(files.size(), false);
    // `git diff-files` trusts entries marked assume-unchanged (or core.ignoreStat); the staged
    // content is checked against the working copy itself, so that no edit is lost unforced.
    bool check_staged = request.side == discovery::Side::index && !request.force && !request.merge;
    std::vector<UnstagedChange> missed;
    hash_working_files(files.size(), name_at(files), [&](std::size_t i, std::optional<std::string_view> now) {
        bool as_formatted = now == std::optional<std::string_view>(files[i].old_blob);
        if (check_staged && !as_formatted) {
            missed.push_back(UnstagedChange{now ? "M" : "D", std::string(files[i].name)});
        }
        plan.merged[i] = request.merge && !as_formatted;
        // Without a merge the working copy of the working-tree side must be what was formatted;
        // otherwise it must stay as the run saw it now.
        plan.formatted_here[i] = request.side == discovery::Side::working_tree && !plan.merged[i];
        if (!plan.formatted_here[i] && !as_formatted) {
            plan.seen_otherwise.emplace(i, now ? std::optional<std::string>(*now) : std::nullopt);
        }
    });
    if (!missed.empty()) {
        report_unstaged_changes(missed, true);
        commands::fatal_stop(2);
    }
    plan.converted = trees::find_converted_paths(files.size(), [&](std::size_t i) { return files[i].name; });
    plan.files = std::move(files);
    return plan;
}

[[noreturn]] void refuse_conflicts(const std::vector<std::string>& conflicting)
{
    for (const std::string& name : conflicting) {
        commands::write_error_line("error: the formatting of " + commands::display_name(name) +
                                   " conflicts with its unstaged changes");
    }
    commands::write_hint("stage or stash the unstaged changes of the files named, then run again;");
    commands::write_hint("or run with -f to write the formatting over them, which discards those changes");
    commands::fatal_stop(2);
}

// The last look: each working copy must still hold what the run expects of it, and still be the
// file whose properties its new content was given. Its identity is taken right before it is
// hashed, for the look right before its own rename, and its content is stored, so that the run
// can be undone.
void check_unchanged(const Plan& plan, PendingWrites& writes)
{
    auto changed = [&](std::size_t i) {
        commands::die(commands::display_name(plan.files[i].name) + " changed while it was being formatted; run again");
    };
    hash_working_files(
        plan.files.size(), name_at(plan.files),
        [&](std::size_t i, std::optional<std::string_view> now) {
            // A working copy that is missing must still be missing (only `--force` writes it then).
            if (now != plan.expected(i)) {
                changed(i);
            }
        },
        [&](std::size_t i, std::uint64_t identity) {
            if (!writes.look_again(i, identity)) {
                changed(i);
            }
        },
        true);
}

void report_changed_files(const ChangedFiles& files, const ApplyRequest& request)
{
    if ((request.verbosity >= 0 && !request.patch) || request.verbosity >= 1) {
        commands::write_line("changed files:");
        for (std::size_t i = 0; i < files.size(); ++i) {
            commands::write_line("    " + commands::display_name(files[i].name));
        }
    }
    commands::flush_output();
}

// Every new content written beside its target, every merge made, and only then every target
// replaced.
void write_files(const Plan& plan, const ApplyRequest& request)
{
    PendingWrites writes([&](std::size_t i) -> std::string_view { return plan.files[i].name; });
    writes.reserve(plan.files.size());
    CheckoutContent content;
    std::optional<FormattingMerger> merger;
    std::vector<std::string> conflicting;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const ChangedFile file = plan.files[i];
        PendingWrites::NewFile how;
        // With `--merge` the working copy's bits are an unstaged change like any other; where
        // Git does not trust file modes, they are the user's alone.
        how.mode = {file.new_mode == "100755", request.merge || !request.trust_file_modes};
        how.in_place_if_linked = request.force;
        writes.add(i, how, [&](const PendingWrites::Writer& write) {
            if (!plan.merged[i]) {
                content.read(file.new_blob, file.name, plan.converted[i], write);
                return;
            }
            if (!plan.expected(i)) {
                conflicting.emplace_back(file.name);
                return;
            }
            if (!merger) {
                merger.emplace(content);
            }
            if (!merger->merge(file, plan.converted[i], write)) {
                conflicting.emplace_back(file.name);
            }
        });
    }
    if (!conflicting.empty()) {
        refuse_conflicts(conflicting);
    }
    // From the last look to the last rename no interrupt may leave some files replaced and
    // others not.
    commands::HeldInterrupts held;
    check_unchanged(plan, writes);
    writes.replace_all();
    // Said before a signal held back meanwhile ends the run: the files are replaced.
    report_changed_files(plan.files, request);
}

// The blob of a merged content (in its working-tree form, so stored as `git add` would).
std::string store_merged(FormattingMerger& merger, const ChangedFile& file, bool converted)
{
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::pipe();
    spawn.out = commands::StreamSpec::pipe();
    commands::Process hash(commands::git_command({"hash-object", "-w", "--path=" + std::string(file.name), "--stdin"}),
                           std::move(spawn));
    bool clean = merger.merge(file, converted, [&](std::string_view piece) {
        if (!commands::write_all(hash.input().get(), piece)) {
            commands::die(commands::command_failed(hash.command()));
        }
    });
    hash.input().close();
    std::string id = commands::read_all(hash.output().get());
    hash.output().close();
    if (hash.wait() != 0) {
        commands::die(commands::command_failed(hash.command()));
    }
    return clean ? std::string(commands::trim_line_ends(id)) : std::string();
}

// The tree whose hunks are offered: the formatted tree, with the merged content for the files
// whose formatting is merged into their working copies.
std::string tree_to_offer(const std::string& new_tree, const Plan& plan)
{
    std::vector<std::string> records;
    std::vector<std::string> conflicting;
    CheckoutContent content;
    std::optional<FormattingMerger> merger;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        if (!plan.merged[i]) {
            continue;
        }
        const ChangedFile file = plan.files[i];
        if (!merger) {
            merger.emplace(content);
        }
        std::string blob = plan.expected(i) ? store_merged(*merger, file, plan.converted[i]) : std::string();
        if (blob.empty()) {
            conflicting.emplace_back(file.name);
        } else {
            std::string record(file.new_mode);
            record += ' ';
            record += blob;
            record += '\t';
            record += file.name;
            records.push_back(std::move(record));
        }
    }
    if (!conflicting.empty()) {
        refuse_conflicts(conflicting);
    }
    if (records.empty()) {
        return new_tree;
    }
    return trees::temporary_index_file(new_tree, [&](const trees::TemporaryIndexScope& scope) {
        trees::TreeWriter writer(scope, "--index-info");
        for (const std::string& record : records) {
            if (!writer.add(record)) {
                break;
            }
        }
        return writer.finish();
    });
}

void pick_hunks(const trees::TemporaryIndexScope& scope, const std::string& source_tree,
                const std::vector<std::string>& names)
{
    commands::Command base = commands::git_command(
        {"--literal-pathspecs", "restore", "--patch", "--source=" + source_tree, "--worktree", "--"});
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

}  // namespace

int apply_changes(const std::string& old_tree, const std::string& new_tree, const ApplyRequest& request)
{
    ChangedFiles files = read_changed_files(old_tree, new_tree);
    leave_out_sparse_files(files, request.verbosity);
    if (files.empty()) {
        report_changed_files(files, request);
        return 1;
    }
    if (!request.force && !request.merge) {
        std::vector<UnstagedChange> unstaged =
            find_unstaged_changes(files.size(), name_at(files));
        for (std::size_t i = 0; request.untracked != nullptr && i < files.size(); ++i) {
            if (request.untracked->count(std::string(files[i].name)) != 0) {
                unstaged.push_back(UnstagedChange{"??", std::string(files[i].name)});
            }
        }
        if (!unstaged.empty()) {
            report_unstaged_changes(unstaged, request.side == discovery::Side::index);
            commands::fatal_stop(2);
        }
    }
    Plan plan = make_plan(std::move(files), request);
    if (request.patch) {
        std::string source = tree_to_offer(new_tree, plan);
        trees::temporary_index_file(old_tree, [&](const trees::TemporaryIndexScope& scope) {
            pick_hunks(scope, source, names_of(plan.files));
        });
        report_changed_files(plan.files, request);
    } else {
        write_files(plan, request);
    }
    return 1;
}

}  // namespace gvf::outcome
