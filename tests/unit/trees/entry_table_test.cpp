/*
 * Matches the records of Git listings to a fixed set of candidate names. A name's place in
 * ChangedLines is its position: NameIndex turns a name into that position, and EntryTable keeps
 * mode, object id and stage under it. The index has to be built from the same ChangedLines whose
 * size the table is given, or positions would not fit. Names outside the set leave no trace.
 */
#include "trees/entry_table.hpp"

#include <gtest/gtest.h>

namespace gvf::trees {
namespace {

using namespace std::string_literals;

// The range is only there because add_range needs one. For distinct names, the order given here is
// the position the tests use later.
discovery::ChangedLines candidates(const std::vector<std::string>& names)
{
    discovery::ChangedLines lines;
    for (const std::string& name : names) {
        lines.add_range(name, discovery::Range{1, 1});
    }
    return lines;
}

TEST(ModeText, ZeroThenTheOctalDigits)
{
    struct Case {
        std::string word;
        std::optional<std::uint32_t> mode;
        std::string text;
    };
    // The word is read as an octal number, so "100648" fails on its 8, and "100644" and "0100644"
    // are the same mode with the same text. That text has one leading zero, not two.
    const std::vector<Case> cases = {
        {"100644", 0100644, "0100644"},
        {"100755", 0100755, "0100755"},
        {"120000", 0120000, "0120000"},
        {"160000", 0160000, "0160000"},
        {"0100644", 0100644, "0100644"},
        {"100664", 0100664, "0100664"},
        {"", std::nullopt, ""},
        {"10064x", std::nullopt, ""},
        {"100648", std::nullopt, ""},
        {"-100644", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(parse_mode(c.word), c.mode);
        // Rows without a mode stop here, since dereferencing the empty optional would be
        // undefined.
        if (c.mode) {
            EXPECT_EQ(mode_text(*c.mode), c.text);
        }
    }
}

TEST(EntryTable, IndexRecordsByExactNameFirstEntryWins)
{
    discovery::ChangedLines files = candidates({"conflict.c", "my file.c", "tab\there.c", "last.c", "tab", "none.c"});
    NameIndex names(files);
    EntryTable table(files.size());
    // The fields are mode, id, stage, then a tab and the name. The first tab ends the fields, so
    // "tab\there.c" keeps its own tab. Of the two records for conflict.c the one at stage 1 stays,
    // and neither the unlisted name nor the malformed records may disturb the entries.
    for (std::string_view record : {"100644 aaaa 1\tconflict.c"s, "100644 bbbb 2\tconflict.c"s,
                                    "100755 dddd 0\tmy file.c"s, "100644 eeee 0\ttab\there.c"s,
                                    "100644 ffff 0\tother.c"s, "100644 gggg 0\tlast.c"s, "garbage"s,
                                    "100644 hhhh\tnot-an-index-record.c"s}) {
        table.add_record(names, record, EntryTable::Listing::index);
    }

    struct Case {
        std::size_t position;
        std::uint32_t mode;
        std::string id;
        int stage;
    };
    const std::vector<Case> cases = {
        {0, 0100644, "aaaa", 1}, {1, 0100755, "dddd", 0}, {2, 0100644, "eeee", 0}, {3, 0100644, "gggg", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(files[c.position].file));
        ASSERT_TRUE(table.has_entry(c.position));
        EXPECT_EQ(table.mode(c.position), c.mode);
        EXPECT_EQ(table.object_id(c.position), c.id);
        EXPECT_EQ(table.stage(c.position), c.stage);
    }
    // "tab" is only the start of "tab\there.c"; "none.c" is listed nowhere.
    EXPECT_FALSE(table.has_entry(4));
    EXPECT_FALSE(table.has_entry(5));
    EXPECT_EQ(table.object_id(5), "");
}

TEST(EntryTable, TreeRecordsCarryTheirTypeBeforeTheId)
{
    const std::string sha256 = "5e1ef8a5d1c9a0f3b3e8a0c9e1f2d3c4b5a69788796a5b4c3d2e1f0a9b8c7d6e";
    discovery::ChangedLines files = candidates({"src/a.c", "bin/run me.sh", "top.c", "sub.c"});
    NameIndex names(files);
    EntryTable table(files.size());
    // A tree record has a type word where an index record already has its id, and no stage, which
    // is why add_record must be told the listing. The record for "src" must not count for
    // "src/a.c".
    for (const std::string& record :
         {"100644 blob " + sha256 + "\tsrc/a.c", "100755 blob " + std::string(64, 'b') + "\tbin/run me.sh",
          "160000 commit " + std::string(64, 'c') + "\tsub.c", "040000 tree " + std::string(64, 'd') + "\tsrc"}) {
        table.add_record(names, record, EntryTable::Listing::tree);
    }
    EXPECT_EQ(table.mode(0), 0100644U);
    EXPECT_EQ(table.object_id(0), sha256);
    EXPECT_EQ(table.mode(1), 0100755U);
    EXPECT_EQ(table.object_id(1), std::string(64, 'b'));
    EXPECT_FALSE(table.has_entry(2));
    EXPECT_EQ(table.mode(3), 0160000U);
    EXPECT_EQ(table.object_id(3), std::string(64, 'c'));
}

TEST(NameIndex, FindsEveryCandidateAndNothingElse)
{
    std::vector<std::string> all;
    // Enough names to crowd a lookup structure, spread over seven directories: i = 8 gives
    // "dir1/file8.c".
    for (int i = 0; i < 5000; ++i) {
        all.push_back("dir" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".c");
    }
    discovery::ChangedLines files = candidates(all);
    NameIndex names(files);
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(names.find(all[i]), i) << all[i];
    }
    // Near misses: a directory, a name without its ending, a file under the wrong directory
    // (file0.c is in dir0, as 0 % 7 is 0) and a name without its directory.
    for (const char* absent : {"", "dir0", "dir0/file0", "dir1/file0.c", "file7.c"}) {
        EXPECT_EQ(names.find(absent), std::nullopt) << absent;
    }
    discovery::ChangedLines none;
    EXPECT_EQ(NameIndex(none).find("a.c"), std::nullopt);
}

}  // namespace
}  // namespace gvf::trees
