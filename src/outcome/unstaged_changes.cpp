#include "outcome/unstaged_changes.hpp"

#include "commands/argument_batches.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "outcome/working_files.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>

namespace gvf::outcome {

namespace {

constexpr std::size_t k_most_path_specs = 64;

struct Reported {
    UnstagedChange change;
    std::string index_blob;
    bool mode_changed = false;  // the working copy's mode differs from the entry's
};

// The records of `git diff-files -z`: ":OLDMODE NEWMODE INDEXID WORKID STATUS" NUL "NAME" NUL.
std::vector<Reported> parse_diff_files(std::string_view listing)
{
    std::vector<std::string_view> pieces = commands::split_text(listing, '\0');
    std::vector<Reported> reported;
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        std::vector<std::string_view> fields = commands::split_text(pieces[i], ' ');
        if (fields.size() < 5) {
            continue;
        }
        std::string status(fields[4].substr(0, 1));
        bool mode_changed = fields[0].substr(1) != fields[1];
        reported.push_back(
            Reported{UnstagedChange{status, std::string(pieces[i + 1])}, std::string(fields[2]), mode_changed});
    }
    return reported;
}

}  // namespace

std::vector<UnstagedChange> find_unstaged_changes(std::size_t count, const NameAt& name_at)
{
    std::vector<Reported> reported;
    if (count <= k_most_path_specs) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < count; ++i) {
            names.push_back(name_at(i));
        }
        commands::Command base = commands::git_command({"--literal-pathspecs", "diff-files", "-z", "--"});
        for (const std::string& listing : commands::run_in_batches(base, names, {}, false)) {
            std::vector<Reported> part = parse_diff_files(listing);
            reported.insert(reported.end(), part.begin(), part.end());
        }
    } else {
        // Git matches every entry against every path spec: for many names one look at the whole
        // index is far cheaper. The names are looked up through their positions, sorted by name,
        // so that no second copy of them is held.
        std::vector<std::uint32_t> sorted(count);
        std::iota(sorted.begin(), sorted.end(), 0U);
        std::sort(sorted.begin(), sorted.end(),
                  [&](std::uint32_t left, std::uint32_t right) { return name_at(left) < name_at(right); });
        auto wanted = [&](const std::string& name) {
            auto before = [&](std::uint32_t position, const std::string& key) { return name_at(position) < key; };
            auto found = std::lower_bound(sorted.begin(), sorted.end(), name, before);
            return found != sorted.end() && name_at(*found) == name;
        };
        for (Reported& entry : parse_diff_files(commands::run(commands::git_command({"diff-files", "-z"})))) {
            if (wanted(entry.change.name)) {
                reported.push_back(std::move(entry));
            }
        }
    }
    std::vector<std::string> modified;
    for (const Reported& entry : reported) {
        if (entry.change.status == "M") {
            modified.push_back(entry.change.name);
        }
    }
    WorkingIds ids = hash_working_files(modified);
    std::vector<UnstagedChange> changes;
    std::size_t next_id = 0;
    for (const Reported& entry : reported) {
        if (entry.change.status == "M") {
            std::optional<std::string_view> id = ids[next_id++];
            // Only stale stat data, unless the mode changed (an executable bit set, say).
            if (id && *id == entry.index_blob && !entry.mode_changed) {
                continue;
            }
        }
        changes.push_back(entry.change);
    }
    return changes;
}

void report_unstaged_changes(const std::vector<UnstagedChange>& changes, bool staged_side)
{
    commands::write_error_line("The following files would be modified but have unstaged changes:");
    for (const UnstagedChange& change : changes) {
        commands::write_error_line(change.status + "\t" + commands::display_name(change.name));
    }
    commands::write_error_line("Please commit, stage, or stash them first.");
    commands::write_error_line("hint: or run again with --merge to merge the formatting into their unstaged changes");
    if (staged_side) {
        commands::write_error_line(
            "hint: --force would write the formatted staged content over them, discarding their unstaged changes");
    }
}

}  // namespace gvf::outcome
