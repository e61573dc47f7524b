/*
 * Keeps a running line count over chunks of any size, and compares an output's count with the
 * input lines that lie outside the changed ranges.
 */
#include "trees/line_count.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace gvf::trees {

void LineCount::add(std::string_view bytes)
{
    // An empty chunk must leave `m_open_line` as the previous chunk set it, and has no last byte
    // to look at.
    if (bytes.empty()) {
        return;
    }
    m_line_ends += static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    m_open_line = bytes.back() != '\n';
}

std::uint64_t lines_outside(std::span<const discovery::Range> ranges, std::uint64_t total)
{
    std::vector<std::pair<std::uint64_t, std::uint64_t>> covered;  // first and last line, clipped
    covered.reserve(ranges.size());
    for (const discovery::Range& range : ranges) {
        if (range.start < 1 || range.count < 1 || static_cast<std::uint64_t>(range.start) > total) {
            continue;
        }
        std::uint64_t first = static_cast<std::uint64_t>(range.start);
        std::uint64_t last = std::min(total, first + static_cast<std::uint64_t>(range.count) - 1);
        covered.emplace_back(first, last);
    }
    // Sorting by first line lets one pass count overlaps once. With 10 lines and ranges 3 to 6 and
    // 5 to 14, the second is clipped to 5 to 10 and counted from 7, so 4 + 4 are inside and 2
    // outside.
    std::sort(covered.begin(), covered.end());
    std::uint64_t inside = 0;
    std::uint64_t next_uncounted = 1;
    for (const auto& [first, last] : covered) {
        std::uint64_t from = std::max(first, next_uncounted);
        if (from <= last) {
            inside += last - from + 1;
            next_uncounted = last + 1;
        }
    }
    return total - inside;
}

bool too_few_lines(std::uint64_t input_lines, std::uint64_t output_lines, std::span<const discovery::Range> ranges)
{
    // Doubling the output avoids rounding a half: with 90 lines outside, 44 are too few and 45 are
    // enough.
    return 2 * output_lines < lines_outside(ranges, input_lines);
}

}  // namespace gvf::trees
