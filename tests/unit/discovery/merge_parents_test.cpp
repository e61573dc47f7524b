/*
 * Checks how the changes against two parents are reduced to the lines that differ from both. The
 * first test covers the range arithmetic, and the second applies it per file to two parsed diffs.
 */
#include "discovery/merge_parents.hpp"

#include "discovery/diff_parser.hpp"

#include <gtest/gtest.h>

namespace gvf::discovery {
namespace {

TEST(IntersectRanges, KeepsTheLinesBothHold)
{
    struct Case {
        std::vector<Range> one;
        std::vector<Range> other;
        std::vector<Range> both;
    };
    for (const Case& c : std::vector<Case>{
             {{{5, 1}}, {{5, 1}}, {{5, 1}}},
             {{{5, 1}}, {{6, 1}}, {}},
             {{{1, 10}}, {{3, 2}, {8, 5}}, {{3, 2}, {8, 3}}},
             {{{3, 2}, {8, 5}}, {{1, 10}}, {{3, 2}, {8, 3}}},
             {{{1, 3}, {10, 2}}, {{2, 9}}, {{2, 2}, {10, 1}}},
             {{{10, 2}, {1, 3}}, {{2, 9}}, {{2, 2}, {10, 1}}},
             {{}, {{1, 5}}, {}},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.one.size()) + " and " + ::testing::PrintToString(c.other.size()));
        EXPECT_EQ(intersect_ranges(c.one, c.other), c.both);
    }
}

TEST(KeepLinesChangedFrom, DropsFilesAndLinesTheOtherChangeLacks)
{
    ChangedLines from_head = parse_diff_text("+++ b/a.c\n@@ -5 +5 @@\n@@ -15 +15 @@\n+++ b/b.c\n@@ -3 +3 @@\n"
                                             "* Unmerged path c.c\n");
    ChangedLines from_other = parse_diff_text("+++ b/a.c\n@@ -5 +5 @@\n@@ -10,0 +10 @@\n");

    ChangedLines kept = keep_lines_changed_from(from_head, from_other);

    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].file, "a.c");
    EXPECT_EQ(std::vector<Range>(kept[0].ranges.begin(), kept[0].ranges.end()), (std::vector<Range>{{5, 1}}));
    EXPECT_EQ(kept.unmerged(), from_head.unmerged());
}

}  // namespace
}  // namespace gvf::discovery
