/*
 * Checks the spelling help for mistyped options: edit_distance counts the changes between two
 * words, and nearest_names uses closeness to pick known names worth suggesting, or none.
 */
#include "frontend/nearest_option.hpp"

#include <gtest/gtest.h>

namespace gvf::frontend {
namespace {

TEST(EditDistance, CountsInsertionsDeletionsReplacementsAndSwaps)
{
    struct Case {
        const char* one;
        const char* other;
        std::size_t distance;
    };
    // Two neighbouring letters in the wrong order count as one change, so "tsaged" is 1 away from
    // "staged", not 2. Against an empty word the distance is the other word's length.
    for (const Case& c : {Case{"staged", "staged", 0}, Case{"stagged", "staged", 1}, Case{"stged", "staged", 1},
                          Case{"stafed", "staged", 1}, Case{"tsaged", "staged", 1}, Case{"", "diff", 4},
                          Case{"mergebase", "merge-base", 1}, Case{"verbsoe", "verbose", 1},
                          Case{"abc", "xyz", 3}}) {
        SCOPED_TRACE(std::string(c.one) + " / " + c.other);
        EXPECT_EQ(edit_distance(c.one, c.other), c.distance);
        // The distance must not depend on which word comes first.
        EXPECT_EQ(edit_distance(c.other, c.one), c.distance);
    }
}

TEST(NearestNames, SuggestsOnlyNamesCloseForTheirLength)
{
    const std::vector<std::string> known = {"binary", "diff", "diffstat", "force", "merge", "merge-base",
                                            "staged", "cached", "style", "verbose", "jobs"};
    struct Case {
        const char* typed;
        std::vector<std::string> nearest;
    };
    // "mergebase" is 1 away from "merge-base" but 4 from "merge", so only the former is offered.
    // "dif" likewise brings up "diff" and not "diffstat". "stuff" shares two letters with "staged"
    // and "style", which is not close enough.
    for (const Case& c : std::vector<Case>{
             {"stagged", {"staged"}},
             {"diffstats", {"diffstat"}},
             {"mergebase", {"merge-base"}},
             {"dif", {"diff"}},
             {"job", {"jobs"}},
             {"forse", {"force"}},
             {"stlye", {"style"}},
             {"frobnicate", {}},
             {"xy", {}},
             {"stuff", {}},
         }) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(nearest_names(c.typed, known), c.nearest);
    }
}

}  // namespace
}  // namespace gvf::frontend
