#pragma once
// Counting the lines of a content as it streams, and judging whether a formatter's output can be
// a formatting of its input.
//
// A formatter changes lines within the ranges it is given and leaves the rest as they are, so
// its output keeps at least the lines outside the ranges. An output with fewer than half as many
// lines as the input has outside them is no formatting (a formatter that printed a lone newline,
// say, or stopped early), and storing it would replace the file.

#include "discovery/changed_lines.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace gvf::trees {

class LineCount {
public:
    void add(std::string_view bytes);

    // Lines, the last one counted even without a line end.
    std::uint64_t lines() const { return m_line_ends + (m_open_line ? 1 : 0); }

private:
    std::uint64_t m_line_ends = 0;
    bool m_open_line = false;
};

// The number of the first `total` lines that no range covers (ranges may overlap or reach past
// the end).
std::uint64_t lines_outside(std::span<const discovery::Range> ranges, std::uint64_t total);

// Whether an output of `output_lines` cannot be the formatting of an input of `input_lines`
// within `ranges`.
bool too_few_lines(std::uint64_t input_lines, std::uint64_t output_lines, std::span<const discovery::Range> ranges);

}  // namespace gvf::trees
