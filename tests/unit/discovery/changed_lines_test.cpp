/*
 * Checks that `ChangedLines` keeps one entry per file, in the order the files first appear, and
 * that lookup by name still agrees with the positions after entries are removed.
 */
#include "discovery/changed_lines.hpp"

#include <gtest/gtest.h>

#include <string>

namespace gvf::discovery {
namespace {

TEST(ChangedLines, AFileKeepsItsRangesInOrderWhenOtherFilesComeBetween)
{
    ChangedLines changed;
    changed.add_range("a.c", {1, 1}, 0100644);
    changed.add_range("b.c", {2, 1}, 0100755);
    changed.add_range("a.c", {5, 2}, 0100755);  // the mode of an existing entry stays
    // No mode is given here, and `b.c` keeps the 0100755 of its first range.
    changed.add_range("b.c", {9, 1});
    changed.add_range("a.c", {8, 1});

    const std::vector<FileRangesCopy> expected = {
        {"a.c", {{1, 1}, {5, 2}, {8, 1}}, 0100644},
        {"b.c", {{2, 1}, {9, 1}}, 0100755},
    };
    EXPECT_EQ(changed.copies(), expected);
}

TEST(ChangedLines, EveryFileIsFoundByNameAfterGrowthAndRemoval)
{
    ChangedLines changed;
    const int count = 5000;
    for (int i = 0; i < count; ++i) {
        changed.add_range("dir/file" + std::to_string(i) + ".c", {i + 1, 1});
    }
    ASSERT_EQ(changed.size(), static_cast<std::size_t>(count));
    // File `i` starts at line `i + 1`, so the even starts belong to the odd `i`. Half of the 5000
    // files go, and a kept file moves from position `i` to `i / 2`.
    changed.remove_if([](const FileRanges& file) { return file.file.back() == 'c' && file.ranges[0].start % 2 == 0; });

    ASSERT_EQ(changed.size(), static_cast<std::size_t>(count / 2));
    for (int i = 0; i < count; ++i) {
        std::string name = "dir/file" + std::to_string(i) + ".c";
        std::optional<std::size_t> position = changed.position_of(name);
        // A lookup that still used the positions from before the removal would find removed names
        // or lead to another file's entry.
        ASSERT_EQ(position.has_value(), i % 2 == 0) << name;
        if (position) {
            EXPECT_EQ(changed[*position].file, name);
            EXPECT_EQ(changed[*position].ranges[0].start, i + 1);
        }
    }
    EXPECT_FALSE(changed.contains("dir/file.c"));
    // Kept files keep their order.
    EXPECT_EQ(changed[1].file, "dir/file2.c");
}

}  // namespace
}  // namespace gvf::discovery
