/*
 * Compares the id of each working copy with the id the diff gave and settles the mismatches. The
 * hashing pass sorts positions into two lists: files that had no id, which are then given the
 * stored one, and files that differ. The index flags of the differing files decide whether each is
 * dropped, kept as a hidden edit, or ends the run.
 */
#include "trees/working_copy_check.hpp"

#include "commands/fatal.hpp"
#include "commands/output.hpp"
#include "discovery/index_state.hpp"
#include "trees/working_copies.hpp"

#include <unordered_set>
#include <utility>

namespace gvf::trees {

WorkingCopyCheck check_working_copies(discovery::ChangedLines& changed_lines, int verbosity)
{
    std::vector<std::size_t> differing;
    std::vector<std::pair<std::size_t, std::string>> untracked;
    // Writing is on so that the blob exists for later reading; raw is off so that its id is
    // comparable with the diff's.
    hash_working_copies(
        changed_lines.size(), [&](std::size_t i) { return changed_lines[i].file; }, HashOptions{true, false},
        [&](std::size_t i, std::optional<std::string_view> stored) {
            std::string_view diffed = changed_lines[i].id;
            // A file with neither a diff id nor a regular working copy falls through to
            // `differing`.
            if (diffed.empty() && stored) {
                untracked.emplace_back(i, std::string(*stored));
            } else if (!stored || *stored != diffed) {
                differing.push_back(i);
            }
        });
    for (const auto& [position, id] : untracked) {
        changed_lines.set_id(position, id);
    }
    WorkingCopyCheck check;
    if (differing.empty()) {
        return check;
    }

    std::vector<std::string> names;
    for (std::size_t position : differing) {
        names.emplace_back(changed_lines[position].file);
    }
    discovery::IndexStates states = discovery::IndexStates::of(names);
    std::unordered_set<std::string> left_out;
    for (const std::string& name : names) {
        // The first match wins: a file both skip-worktree and assumed unchanged is left out, not
        // listed as a hidden edit.
        if (states.is_skip_worktree(name)) {
            left_out.insert(name);
        } else if (states.is_unmerged(name)) {
            if (verbosity >= 0) {
                commands::write_error_line("skipping " + commands::display_name(name) + ": unresolved merge conflict");
            }
            left_out.insert(name);
        } else if (states.is_assumed_unchanged(name)) {
            check.hidden_edits.push_back(name);
        } else {
            commands::die(changed_while_formatting(name));
        }
    }
    // Removal waits until here because the collected positions count the list as it was before.
    if (!left_out.empty()) {
        changed_lines.remove_if(
            [&](const discovery::FileRanges& file) { return left_out.count(std::string(file.file)) != 0; });
    }
    return check;
}

}  // namespace gvf::trees
