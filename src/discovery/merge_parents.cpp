/*
 * Reads the other heads of a merge in progress and narrows a set of changed lines to those that a
 * second set also holds. Files are paired by name and their ranges intersected, so both sets must
 * number the lines of the same new content. The result has the same type as the input and can be
 * narrowed again by a further parent.
 */
#include "discovery/merge_parents.hpp"

#include "commands/fd.hpp"
#include "commands/text.hpp"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace gvf::discovery {

namespace {

std::vector<Range> sorted(std::span<const Range> ranges)
{
    std::vector<Range> copy(ranges.begin(), ranges.end());
    std::sort(copy.begin(), copy.end(), [](const Range& a, const Range& b) { return a.start < b.start; });
    return copy;
}

}  // namespace

std::vector<std::string> read_merge_heads(const std::string& git_dir)
{
    commands::Fd file(open((git_dir + "/MERGE_HEAD").c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<std::string> heads;
    if (!file.valid()) {
        return heads;
    }
    std::string content = commands::read_all(file.get());
    for (std::string_view line : commands::split_text(content, '\n')) {
        if (std::string_view id = commands::trim(line); !id.empty()) {
            heads.emplace_back(id);
        }
    }
    return heads;
}

// Walks both sorted lists once, dropping one range at each step for good. This relies on the
// ranges within one list not overlapping each other.
std::vector<Range> intersect_ranges(std::span<const Range> one, std::span<const Range> other)
{
    std::vector<Range> a = sorted(one);
    std::vector<Range> b = sorted(other);
    std::vector<Range> both;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        std::int64_t a_end = a[i].start + a[i].count;
        std::int64_t b_end = b[j].start + b[j].count;
        std::int64_t start = std::max(a[i].start, b[j].start);
        std::int64_t end = std::min(a_end, b_end);
        // Ends are exclusive: start 5 count 4 and start 7 count 5 end at 9 and 12, and share start
        // 7 count 2. Ranges that only touch have equal `start` and `end` and add nothing.
        if (start < end) {
            both.push_back(Range{start, end - start});
        }
        // The range that ends first can meet nothing further on.
        if (a_end < b_end) {
            ++i;
        } else {
            ++j;
        }
    }
    return both;
}

ChangedLines keep_lines_changed_from(const ChangedLines& lines, const ChangedLines& other)
{
    ChangedLines kept;
    for (const FileRanges& file : lines) {
        std::optional<std::size_t> position = other.position_of(file.file);
        if (!position) {
            continue;
        }
        // An empty intersection adds no range, which is how a file without common lines drops out.
        for (const Range& range : intersect_ranges(file.ranges, other[*position].ranges)) {
            kept.add_range(file.file, range, file.mode, file.id);
        }
    }
    for (const std::string& name : lines.unmerged()) {
        kept.add_unmerged(name);
    }
    if (lines.conflict_marker_seen()) {
        kept.note_conflict_marker();
    }
    return kept;
}

}  // namespace gvf::discovery
