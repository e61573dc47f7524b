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
#include "outcome/stored_content.hpp"
#include "outcome/unstaged_changes.hpp"
#include "outcome/working_files.hpp"
#include "outcome/write_files.hpp"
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

Plan make_plan(ChangedFiles files, const ApplyRequest& request)
{
    Plan plan;
    plan.plans.assign(files.size(), FilePlan{});
    // `git diff-files` trusts entries marked assume-unchanged (or core.ignoreStat); the staged
    // content, and a working copy the diff did not read, are checked against the working copy
    // itself, so that no edit is lost unforced.
    std::unordered_set<std::string_view> hidden(request.hidden_edits.begin(), request.hidden_edits.end());
    bool check_by_content = !request.force && !request.merge;
    std::vector<UnstagedChange> missed;
    hash_working_files(files.size(), name_at(files), [&](std::size_t i, std::optional<std::string_view> now) {
        bool as_formatted = now == std::optional<std::string_view>(files[i].old_blob);
        bool diffed_elsewhere = request.side == discovery::Side::index || hidden.count(files[i].name) != 0;
        if (check_by_content && diffed_elsewhere && !as_formatted) {
            missed.push_back(UnstagedChange{now ? "M" : "D", std::string(files[i].name)});
        }
        FilePlan& file = plan.plans[i];
        file.merged = request.merge && !as_formatted;
        // Without a merge the working copy of the working-tree side must be what was formatted;
        // otherwise it must stay as the run saw it now.
        file.formatted_here = !diffed_elsewhere && !file.merged;
        if (!file.formatted_here && !as_formatted) {
            plan.seen_otherwise.emplace(i, now ? std::optional<std::string>(*now) : std::nullopt);
        }
    });
    if (!missed.empty()) {
        report_unstaged_changes(missed, request.side == discovery::Side::index);
        commands::fatal_stop(2);
    }
    std::vector<trees::Conversion> conversions = trees::find_conversions(files.size(), name_at(files));
    for (std::size_t i = 0; i < files.size(); ++i) {
        plan.plans[i].converted = conversions[i] != trees::Conversion::none;
        plan.plans[i].filtered = conversions[i] == trees::Conversion::filtered;
    }
    plan.files = std::move(files);
    return plan;
}

// What each working copy holds now (nothing: missing, or not a regular file).
std::vector<std::optional<std::string>> working_ids(const ChangedFiles& files)
{
    std::vector<std::optional<std::string>> ids(files.size());
    hash_working_files(files.size(), name_at(files), [&](std::size_t i, std::optional<std::string_view> id) {
        if (id) {
            ids[i] = std::string(*id);
        }
    });
    return ids;
}

// The blob of a merged content (in its working-tree form, so stored as `git add` would).
std::string store_merged(FormattingMerger& merger, const ChangedFile& file, bool converted)
{
    StoredContent stored(file.name);
    bool clean = merger.merge(file, converted, [&](std::string_view piece) { stored.write(piece); });
    std::string id = stored.finish();
    return clean ? id : std::string();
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
        if (!plan.plans[i].merged) {
            continue;
        }
        const ChangedFile file = plan.files[i];
        if (!merger) {
            merger.emplace(content);
        }
        std::string blob = plan.expected(i) ? store_merged(*merger, file, plan.plans[i].converted) : std::string();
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
    bool shown = (request.verbosity >= 0 && !request.patch) || request.verbosity >= 1;
    if (files.empty()) {
        report_changed_files(files, shown, false);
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
        std::vector<std::optional<std::string>> before = working_ids(plan.files);
        trees::temporary_index_file(old_tree, [&](const trees::TemporaryIndexScope& scope) {
            pick_hunks(scope, source, names_of(plan.files));
        });
        // Declining every hunk, quitting or an end of input writes nothing, which is no change.
        std::vector<std::optional<std::string>> after = working_ids(plan.files);
        std::size_t position = 0;
        plan.files.remove_if([&](const ChangedFile&) {
            std::size_t i = position++;
            return before[i] == after[i];
        });
        if (plan.files.empty()) {
            commands::flush_output();
            return 0;
        }
        report_changed_files(plan.files, shown, false);
    } else {
        WriteOptions options;
        // With `--merge` the working copy's bits are an unstaged change like any other; where
        // Git does not trust file modes, they are the user's alone.
        options.keep_working_bits = request.merge || !request.trust_file_modes;
        options.in_place_if_linked = request.force;
        options.show_report = shown;
        write_files(plan, options);
    }
    return 1;
}

}  // namespace gvf::outcome
