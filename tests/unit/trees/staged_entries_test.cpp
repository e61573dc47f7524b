/*
 * Checks that StagedEntries takes in NUL-separated listings and returns a whole record when asked
 * for its path, or an empty string for an unknown path.
 */
#include "trees/staged_entries.hpp"

#include <gtest/gtest.h>

namespace gvf::trees {
namespace {

using namespace std::string_literals;

TEST(StagedEntries, RecordsByPathFirstEntryWins)
{
    StagedEntries staged;
    // Each literal stops after `\0`, since a digit right behind it would join the octal escape.
    staged.add_listing("100644 aaaa 1\tconflict.c\0"
                       "100644 bbbb 2\tconflict.c\0"
                       "100644 cccc 3\tconflict.c\0"
                       "100755 dddd 0\tmy file.c\0"
                       "100644 eeee 0\ttab\there.c\0"s);
    staged.add_listing("100644 ffff 0\tconflict.c\0"
                       "100644 gggg 0\tlast.c"s);

    struct Case {
        std::string name;
        std::string record;
    };
    // The path begins after the first tab and may hold another, so "tab" alone finds nothing.
    const std::vector<Case> cases = {
        {"conflict.c", "100644 aaaa 1\tconflict.c"},
        {"my file.c", "100755 dddd 0\tmy file.c"},
        {"tab\there.c", "100644 eeee 0\ttab\there.c"},
        {"last.c", "100644 gggg 0\tlast.c"},
        {"tab", ""},
        {"missing.c", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(staged.record_of(c.name), c.record);
    }
}

TEST(StagedEntries, EmptyListingAddsNothing)
{
    StagedEntries staged;
    staged.add_listing("");
    EXPECT_EQ(staged.record_of("a.c"), "");
}

}  // namespace
}  // namespace gvf::trees
