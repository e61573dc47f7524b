/*
 * Checks how `edited_entries` lays changed files over a stored tree, and how `parse_tree_object`
 * reads a tree's raw bytes. The edit tests serve trees from the in-memory table `k_trees` through
 * a reader callback, so they can see which trees are asked for, and compare the resulting entries
 * as text made by `described`.
 */
#include "trees/tree_edit.hpp"

#include <gtest/gtest.h>

namespace gvf::trees {
namespace {

using Listing = std::vector<TreeListingEntry>;

// root: a.c, lib/ (x.c, deep/ (y.c)), other/ (z.c), link
const std::map<std::string, Listing> k_trees = {
    {"root", {{0100644, "a.c", "1"}, {040000, "lib", "lib"}, {0120000, "link", "2"}, {040000, "other", "other"}}},
    {"lib", {{040000, "deep", "deep"}, {0100755, "x.c", "3"}}},
    {"deep", {{0100644, "y.c", "4"}}},
    {"other", {{0100644, "z.c", "5"}}},
};

// Modes come out in decimal, so the expected lines pass their octal constants through
// `std::to_string` as well.
std::vector<std::string> described(const std::vector<EditedEntry>& entries)
{
    std::vector<std::string> lines;
    for (const EditedEntry& entry : entries) {
        lines.push_back(std::to_string(entry.mode) + " " + entry.id + " " + entry.path);
    }
    return lines;
}

TEST(TreeEdit, ReadsOnlyTheDirectoriesOnTheChangedPaths)
{
    std::vector<std::string> read;
    ReadTree reader = [&](const std::string& tree) -> const Listing& {
        read.push_back(tree);
        // `at` throws for an id outside the table, so asking for an unknown tree fails the test.
        return k_trees.at(tree);
    };
    std::map<std::string, FileChange> changes = {{"lib/deep/y.c", {0100644, "9"}}, {"a.c", {0100644, "8"}}};

    std::vector<EditedEntry> entries = edited_entries(reader, "root", changes);

    // No changed path leads into "other", so it is not read and stays a single entry with its own
    // id. "lib" and "deep" are replaced by the entries below them.
    EXPECT_EQ(read, (std::vector<std::string>{"root", "lib", "deep"}));
    EXPECT_EQ(described(entries), (std::vector<std::string>{
                                      std::to_string(0100644) + " 8 a.c",
                                      std::to_string(0100644) + " 9 lib/deep/y.c",
                                      std::to_string(0100755) + " 3 lib/x.c",
                                      std::to_string(0120000) + " 2 link",
                                      std::to_string(040000) + " other other",
                                  }));
}

TEST(TreeEdit, APathTheTreeLacksIsListedToo)
{
    ReadTree reader = [&](const std::string& tree) -> const Listing& { return k_trees.at(tree); };
    std::vector<EditedEntry> entries =
        edited_entries(reader, "root", {{"lib/new/n.c", {0100644, "7"}}, {"other/z.c", {0100644, "6"}}});
    // "lib" is opened because the new path runs through it, while "lib/deep" stays whole. Nothing
    // in the trees matches lib/new/n.c, so it comes after the entries found there.
    EXPECT_EQ(described(entries), (std::vector<std::string>{
                                      std::to_string(0100644) + " 1 a.c",
                                      std::to_string(040000) + " deep lib/deep",
                                      std::to_string(0100755) + " 3 lib/x.c",
                                      std::to_string(0120000) + " 2 link",
                                      std::to_string(0100644) + " 6 other/z.c",
                                      std::to_string(0100644) + " 7 lib/new/n.c",
                                  }));
}

TEST(TreeReader, ParsesTheRawFormOfATree)
{
    // An entry is an octal mode, a space, a name, a NUL and then the id as raw bytes, here 4 of
    // them. The explicit lengths matter: the second id starts with a zero byte and would otherwise
    // be empty.
    std::string content = std::string("100644 a.c") + '\0' + std::string("\x01\x02\xab\xff", 4) + "40000 d" + '\0' +
                          std::string("\x00\x10\x20\x30", 4);
    std::optional<std::vector<TreeListingEntry>> entries = parse_tree_object(content, 4);
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 2U);
    EXPECT_EQ((*entries)[0].mode, 0100644U);
    EXPECT_EQ((*entries)[0].name, "a.c");
    EXPECT_EQ((*entries)[0].id, "0102abff");
    EXPECT_EQ((*entries)[1].mode, 040000U);
    EXPECT_EQ((*entries)[1].id, "00102030");
    // Cut-off entries give no result at all: here the NUL after the name is absent, and in the
    // next check only 1 of the 4 id bytes is there.
    EXPECT_FALSE(parse_tree_object("100644 a.c", 4).has_value());
    EXPECT_FALSE(parse_tree_object(std::string("100644 a.c") + '\0' + "\x01", 4).has_value());
}

}  // namespace
}  // namespace gvf::trees
