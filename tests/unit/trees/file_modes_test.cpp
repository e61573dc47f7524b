/*
 * Checks where FileModes takes a file's mode from: a tree listing, the user's index entries or the
 * file on disk. Whatever the source, the lookup goes through find_mode_text and gives the mode as
 * a zero and octal digits. The first two tests of lookups feed listings in by hand; the last one
 * creates real files in a temporary directory.
 */
#include "trees/file_modes.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace gvf::trees {
namespace {

using namespace std::string_literals;

TEST(ModeTextOfEntry, ZeroThenTheOctalDigitsOfTheFirstWord)
{
    struct Case {
        std::string entry;
        std::optional<std::string> expected;
    };
    // Only the first word counts, so tree and index entries work alike although their later words
    // differ. A word that already begins with zero gets no second one, and an entry of nothing but
    // white space has no mode.
    const std::vector<Case> cases = {
        {"100644 blob 3b18e512dba79e4c8300dd08aeb37f8e728b8dad\ta.c", "0100644"},
        {"100755 blob 3b18e512dba79e4c8300dd08aeb37f8e728b8dad\trun.sh", "0100755"},
        {"120000 blob 3b18e512dba79e4c8300dd08aeb37f8e728b8dad\tlink", "0120000"},
        {"100644 3b18e512dba79e4c8300dd08aeb37f8e728b8dad 2\tconflict.c", "0100644"},
        {"100664\n", "0100664"},
        {"0100644 x", "0100644"},
        {"", std::nullopt},
        {" \t\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(mode_text_of_entry(c.entry), c.expected);
    }
}

std::optional<std::string> mode_of(const FileModes& modes, const std::string& name)
{
    std::string problem;
    std::optional<std::string> text = modes.find_mode_text(name, problem);
    // A lookup either gives a mode and leaves problem empty, or gives none and says why. Checking
    // it here applies the rule to each lookup in these tests.
    EXPECT_EQ(problem.empty(), text.has_value()) << problem;
    return text;
}

TEST(FileModes, TreeListingByExactName)
{
    // No candidate names: nothing is asked of Git, the listing comes from the test.
    FileModes modes = FileModes::of_tree("HEAD", {});
    // Each record ends in a NUL, and the s suffix keeps those in the string; as a plain C string
    // it would end after src/a.c. The literals are split after each \0 because "\0100755" would be
    // read as the octal escape \010 followed by other digits.
    modes.add_tree_listing("100644 blob 1111\tsrc/a.c\0"
                           "100755 blob 2222\tbin/run me.sh\0"
                           "100644 blob 3333\ttab\there.c\0"
                           "100644 blob 4444\ttop.c\0"s);
    EXPECT_EQ(mode_of(modes, "src/a.c"), "0100644");
    EXPECT_EQ(mode_of(modes, "bin/run me.sh"), "0100755");
    EXPECT_EQ(mode_of(modes, "tab\there.c"), "0100644");
    EXPECT_EQ(mode_of(modes, "top.c"), "0100644");
    EXPECT_EQ(mode_of(modes, "a.c"), std::nullopt);
    EXPECT_EQ(mode_of(modes, "src"), std::nullopt);
}

TEST(FileModes, IndexEntriesOfTheUser)
{
    StagedEntries staged;
    // Two stages of both.c with different modes show which one counts: the first listed, 100755.
    staged.add_listing("100755 1111 1\tboth.c\0"
                      "100644 2222 2\tboth.c\0"
                      "100644 3333 0\tplain.c\0"s);
    FileModes modes = FileModes::of_index(staged);
    EXPECT_EQ(mode_of(modes, "both.c"), "0100755");
    EXPECT_EQ(mode_of(modes, "plain.c"), "0100644");
    EXPECT_EQ(mode_of(modes, "unknown.c"), std::nullopt);
}

TEST(FileModes, WorkingTreeModeFollowsSymbolicLinks)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/gvf-file-modes-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    for (const char* name : {"plain.c", "tool.sh", "group.c"}) {
        std::ofstream(dir + "/" + name) << "x\n";
    }
    // Files are created with whatever the umask leaves, while chmod sets the exact bits the checks
    // below expect.
    ASSERT_EQ(chmod((dir + "/plain.c").c_str(), 0644), 0);
    ASSERT_EQ(chmod((dir + "/tool.sh").c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir + "/group.c").c_str(), 0664), 0);
    // The relative target is resolved from the link's own directory, so it reaches the tool.sh
    // created above. Following it gives 0100755; the link itself would have a mode beginning with
    // 012.
    ASSERT_EQ(symlink("tool.sh", (dir + "/link.sh").c_str()), 0);

    FileModes modes = FileModes::of_working_tree();
    EXPECT_EQ(mode_of(modes, dir + "/plain.c"), "0100644");
    EXPECT_EQ(mode_of(modes, dir + "/tool.sh"), "0100755");
    EXPECT_EQ(mode_of(modes, dir + "/group.c"), "0100664");
    EXPECT_EQ(mode_of(modes, dir + "/link.sh"), "0100755");
    EXPECT_EQ(mode_of(modes, dir + "/vanished.c"), std::nullopt);

    // rmdir removes only an empty directory, so the files and the link go first. Removing link.sh
    // takes away the link, not its target.
    for (const char* name : {"plain.c", "tool.sh", "group.c", "link.sh"}) {
        std::remove((dir + "/" + name).c_str());
    }
    rmdir(dir.c_str());
}

}  // namespace
}  // namespace gvf::trees
