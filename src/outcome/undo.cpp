/*
 * Compares each recorded file's working copy with the record's two blobs, then hands the files
 * still to be put back to `write_files`. A copy that matches neither blob stops the run before
 * anything is written; one already at its earlier content is dropped. `files` and `plans` must
 * agree position by position when they go into the plan.
 */
#include "outcome/undo.hpp"

#include "commands/fatal.hpp"
#include "commands/output.hpp"
#include "outcome/way_back.hpp"
#include "outcome/working_files.hpp"
#include "outcome/write_files.hpp"
#include "trees/conversion_check.hpp"

#include <algorithm>
#include <unordered_set>

namespace gvf::outcome {

int undo_last_run(const UndoRequest& request)
{
    // The record's parent commit holds what the run wrote and the record itself what was there
    // before, so here `old_blob` is the run's result and `new_blob` the content to restore.
    ChangedFiles files = read_way_back();
    // A filtered file is in the record in its clean form, so it is looked at in that form.
    std::vector<trees::Conversion> conversions =
        trees::find_conversions(files.size(), [&](std::size_t i) { return files[i].name; });
    auto filtered = [&](std::size_t i) { return conversions[i] == trees::Conversion::filtered; };
    std::vector<std::size_t> changed;
    std::unordered_set<std::size_t> already_back;
    hash_working_files_in_forms(
        files.size(), [&](std::size_t i) { return files[i].name; }, filtered,
        [&](std::size_t i, std::optional<std::string_view> now) {
            // Without an id, `now` equals neither blob and the file counts as changed.
            if (now == std::optional<std::string_view>(files[i].new_blob)) {
                already_back.insert(i);
            } else if (now != std::optional<std::string_view>(files[i].old_blob)) {
                changed.push_back(i);
            }
        },
        {}, HashOptions{false, true});
    if (!changed.empty()) {
        std::sort(changed.begin(), changed.end());
        for (std::size_t i : changed) {
            commands::write_error_line("error: " + commands::display_name(files[i].name) +
                                       " has changed since the run that wrote it");
        }
        commands::write_hint("nothing was undone");
        commands::fatal_stop(2);
    }
    std::vector<FilePlan> plans;
    // Plans are made before the removal below, while positions still match `conversions`. With
    // file 1 of 0, 1 and 2 already back, `plans` holds those of 0 and 2.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (already_back.count(i) == 0) {
            plans.push_back(FilePlan{.converted = conversions[i] != trees::Conversion::none, .filtered = filtered(i)});
        }
    }
    // Counts positions as they were before the removal, so the predicate must see each file once,
    // in order.
    std::size_t position = 0;
    files.remove_if([&](const ChangedFile&) { return already_back.count(position++) != 0; });
    if (files.empty()) {
        if (request.verbosity >= 0) {
            commands::write_line("nothing to undo: the files are as they were before the last run");
        }
        return 0;
    }
    Plan plan;
    plan.files = std::move(files);
    plan.plans = std::move(plans);
    plan.raw = true;
    WriteOptions options;
    // The files keep what they have now: the run gave the new ones the old ones' properties.
    options.keep_working_bits = true;
    options.in_place_if_linked = request.in_place_if_linked;
    options.show_report = request.verbosity >= 0;
    options.record_message = "git varn-format --undo";
    write_files(plan, options);
    return 1;
}

}  // namespace gvf::outcome
