#include "outcome/undo.hpp"

#include "commands/fatal.hpp"
#include "commands/output.hpp"
#include "outcome/way_back.hpp"
#include "outcome/working_files.hpp"
#include "outcome/write_files.hpp"

#include <unordered_set>

namespace gvf::outcome {

int undo_last_run(const UndoRequest& request)
{
    ChangedFiles files = read_way_back();
    std::vector<std::string> changed;
    std::unordered_set<std::size_t> already_back;
    hash_working_files(
        files.size(), [&](std::size_t i) { return files[i].name; },
        [&](std::size_t i, std::optional<std::string_view> now) {
            if (now == std::optional<std::string_view>(files[i].new_blob)) {
                already_back.insert(i);
            } else if (now != std::optional<std::string_view>(files[i].old_blob)) {
                changed.emplace_back(files[i].name);
            }
        },
        {}, HashOptions{false, true});
    if (!changed.empty()) {
        for (const std::string& name : changed) {
            commands::write_error_line("error: " + commands::display_name(name) +
                                       " has changed since the run that wrote it");
        }
        commands::write_hint("nothing was undone");
        commands::fatal_stop(2);
    }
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
    plan.plans.assign(plan.files.size(), FilePlan{});
    plan.raw = true;
    WriteOptions options;
    // The files keep what they have now: the run gave the new ones the old ones' properties.
    options.keep_working_bits = true;
    options.in_place_if_linked = request.in_place_if_linked;
    options.show_report = request.verbosity >= 0;
    write_files(plan, options);
    return 1;
}

}  // namespace gvf::outcome
