/*
 * Checks the line count kept over a text that arrives in pieces, and the test that compares an
 * output's line count with the input lines outside given ranges. Both tests are tables of cases
 * run in a loop, with the case name as trace.
 */
#include "trees/line_count.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gvf::trees {
namespace {

TEST(LineCount, CountsTheLastLineWithOrWithoutItsEndAcrossPieces)
{
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::uint64_t lines;
    };
    // A line is counted once however it is split: "a\nb" and "b\nc" hold the lines a, bb and c, so
    // 3.
    const std::vector<Case> cases = {
        {"nothing", {}, 0},
        {"a lone newline", {"\n"}, 1},
        {"two lines", {"a\nb\n"}, 2},
        {"a last line without its end", {"a\nb"}, 2},
        {"a line split between pieces", {"a\nb", "b\nc"}, 3},
        {"a piece that ends a line", {"a", "\n"}, 1},
        {"an empty piece after an open line", {"a", ""}, 1},
        {"CRLF lines", {"a\r\nb\r\n"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineCount count;
        for (const std::string& piece : c.pieces) {
            count.add(piece);
        }
        EXPECT_EQ(count.lines(), c.lines);
    }
}

TEST(LineCount, AnOutputIsTooShortWithFewerThanHalfTheLinesOutsideTheRanges)
{
    using discovery::Range;
    struct Case {
        const char* name;
        std::uint64_t input;
        std::uint64_t output;
        std::vector<Range> ranges;
        std::uint64_t outside;
        bool too_few;
    };
    const std::vector<Case> cases = {
        {"a lone line for a long file", 2000, 1, {{3, 1}}, 1999, true},
        {"exactly half is enough", 20, 9, {{1, 2}}, 18, false},
        {"just under half", 20, 8, {{1, 2}}, 18, true},
        {"every line in the ranges may shrink to nothing", 4, 0, {{1, 4}}, 0, false},
        {"overlapping ranges count once", 10, 3, {{2, 4}, {3, 4}}, 5, false},
        {"a range past the end is clipped", 5, 2, {{4, 10}}, 3, false},
        {"a range after the end covers nothing", 5, 2, {{9, 2}}, 5, true},
        {"an empty input", 0, 0, {{1, 1}}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines_outside(c.ranges, c.input), c.outside);
        EXPECT_EQ(too_few_lines(c.input, c.output, c.ranges), c.too_few);
    }
}

}  // namespace
}  // namespace gvf::trees
