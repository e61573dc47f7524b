#include "outcome/unstaged_changes.hpp"

#include "commands/argument_batches.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "outcome/changed_files.hpp"
#include "outcome/working_files.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <optional>

namespace gvf::outcome {

namespace {

constexpr std::size_t k_most_path_specs = 64;

struct Reported {
    UnstagedChange change;
    std::string index_blob;
    bool mode_changed = false;  // the working copy's mode differs from the entry's
};

// One record of `git diff-files -z`, ":OLDMODE NEWMODE INDEXID WORKID STATUS", and its name;
// nothing for a record of another form.
std::optional<Reported> parse_diff_files_record(std::string_view record, std::string_view name)
{
    std::vector<std::string_view> fields = commands::split_text(record, ' ');
    if (fields.size() < 5) {
        return std::nullopt;
    }
    std::string status(fields[4].substr(0, 1));
    bool mode_changed = fields[0].substr(1) != fields[1];
    return Reported{UnstagedChange{status, std::string(name)}, std::string(fields[2]), mode_changed};
}

std::vector<Reported> parse_diff_files(std::string_view listing)
{
    std::vector<std::string_view> pieces = commands::split_text(listing, '\0');
    std::vector<Reported> reported;
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        if (std::optional<Reported> entry = parse_diff_files_record(pieces[i], pieces[i + 1])) {
            reported.push_back(std::move(*entry));
        }
    }
    return reported;
}

// The records of a `git diff-files -z` of the whole index for which `wanted(name)` holds, read as
// they stream: in a copied repository every entry is listed.
std::vector<Reported> diff_whole_index(const std::function<bool(std::string_view)>& wanted)
{
    std::vector<Reported> reported;
    for_each_raw_record(commands::git_command({"diff-files", "-z"}), [&](std::string_view record, std::string_view name) {
        if (wanted(name)) {
            if (std::optional<Reported> entry = parse_diff_files_record(record, name)) {
                reported.push_back(std::move(*entry));
            }
        }
    });
    return reported;
}

}  // namespace

std::vector<UnstagedChange> find_unstaged_changes(std::size_t count, const NameAt& name_at)
{
    std::vector<Reported> reported;
    if (count <= k_most_path_specs) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < count; ++i) {
            names.emplace_back(name_at(i));
        }
        commands::Command base = commands::git_command({"--literal-pathspecs", "diff-files", "-z", "--"});
        for (const std::string& listing : commands::run_in_batches(base, names, {}, false)) {
            std::vector<Reported> part = parse_diff_files(listing);
            reported.insert(reported.end(), part.begin(), part.end());
        }
    } else {
        // Git compares every index entry with every name given on its command line: for many
        // names one look at the whole index is far cheaper. The names are looked up through their positions, sorted by name,
        // so that no second copy of them is held.
        std::vector<std::uint32_t> sorted(count);
        std::iota(sorted.begin(), sorted.end(), 0U);
        std::sort(sorted.begin(), sorted.end(),
                  [&](std::uint32_t left, std::uint32_t right) { return name_at(left) < name_at(right); });
        reported = diff_whole_index([&](std::string_view name) {
            auto before = [&](std::uint32_t position, std::string_view key) { return name_at(position) < key; };
            auto found = std::lower_bound(sorted.begin(), sorted.end(), name, before);
            return found != sorted.end() && name_at(*found) == name;
        });
    }
    std::vector<std::size_t> modified;
    for (std::size_t i = 0; i < reported.size(); ++i) {
        if (reported[i].change.status == "M") {
            modified.push_back(i);
        }
    }
    std::vector<bool> only_stat(reported.size(), false);
    hash_working_files(
        modified.size(), [&](std::size_t k) -> std::string_view { return reported[modified[k]].change.name; },
        [&](std::size_t k, std::optional<std::string_view> id) {
            const Reported& entry = reported[modified[k]];
            // Only stale stat data, unless the mode changed (an executable bit set, say).
            only_stat[modified[k]] = id && *id == entry.index_blob && !entry.mode_changed;
        });
    std::vector<UnstagedChange> changes;
    for (std::size_t i = 0; i < reported.size(); ++i) {
        if (!only_stat[i]) {
            changes.push_back(reported[i].change);
        }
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
