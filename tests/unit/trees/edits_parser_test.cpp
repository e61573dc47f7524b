/*
 * Feeds diff text to the parser and compares the names, modes, blob ids and edits that come out
 * for each file. Most tests pass a whole text to parse_file_edits_text; with true as second
 * argument it also accepts context lines and rebuilds the new content of each file. One test
 * drives FileEditsParser directly, where lines go in through feed and finish must follow the last
 * one. Input that does not have the expected form must end in FatalStop.
 */
#include "trees/edits_parser.hpp"

#include "commands/fatal.hpp"

#include <gtest/gtest.h>

namespace gvf::trees {
namespace {

using Lines = std::vector<std::string>;

const std::string k_old = "1111111111111111111111111111111111111111";
const std::string k_new = "2222222222222222222222222222222222222222";

// The names go in exactly as given, so the caller supplies both sides with their a/ and b/ and any
// quoting. The mode ends the index line, the form a diff has when the mode did not change.
std::string header(const std::string& names, const std::string& mode = "100644")
{
    return "diff --git " + names + "\nindex " + k_old + ".." + k_new + " " + mode + "\n";
}

// Starts and counts are those of a hunk without context. Lines have lost their leading sign but
// keep their line end, CR included, so a line without "\n" stands for one that ends the file
// unterminated.
struct ExpectedEdit {
    std::size_t old_start, old_count, new_start, new_count;
    Lines old_lines, new_lines;
};

void expect_edits(const FileEdits& file, const std::vector<ExpectedEdit>& expected)
{
    // The loop indexes both lists with the same i, so a difference in size has to stop here. The
    // assertion leaves only this helper; the calling test goes on with its next row.
    ASSERT_EQ(file.edits.size(), expected.size()) << file.name;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("edit " + std::to_string(i));
        const Edit& edit = file.edits[i];
        EXPECT_EQ(edit.old_start, expected[i].old_start);
        EXPECT_EQ(edit.old_count, expected[i].old_count);
        EXPECT_EQ(edit.new_start, expected[i].new_start);
        EXPECT_EQ(edit.new_count, expected[i].new_count);
        EXPECT_EQ(edit.old_lines, expected[i].old_lines);
        EXPECT_EQ(edit.new_lines, expected[i].new_lines);
    }
}

TEST(FileEditsParser, HunksOfEveryShape)
{
    struct Case {
        const char* name;
        std::string body;
        std::vector<ExpectedEdit> expected;
    };
    // A count left out of a hunk header means 1, and a count of 0 leaves that side empty: "-5,2
    // +4,0" gives {5, 2, 4, 0} with two old lines and no new ones. The counts also decide what
    // belongs to the hunk, so in the last row "--- a/x.c" is the deleted line "-- a/x.c" and not a
    // file header. A backslash line takes the line end off the line just before it, which may be
    // on either side.
    const std::vector<Case> cases = {
        {"replacement, the function context ignored", "@@ -3 +3 @@ int main()\n-a \n+a\n",
         {{3, 1, 3, 1, {"a \n"}, {"a\n"}}}},
        {"several hunks in order", "@@ -1,2 +1 @@\n-x\n-y\n+xy\n@@ -9,0 +9,2 @@\n+p\n+q\n",
         {{1, 2, 1, 1, {"x\n", "y\n"}, {"xy\n"}}, {9, 0, 9, 2, {}, {"p\n", "q\n"}}}},
        {"deleted lines only", "@@ -5,2 +4,0 @@\n-\n-  \n", {{5, 2, 4, 0, {"\n", "  \n"}, {}}}},
        {"insertion at the top", "@@ -0,0 +1 @@\n+// head\n", {{0, 0, 1, 1, {}, {"// head\n"}}}},
        {"CRLF lines keep their CR", "@@ -2 +2 @@\n-\tb\r\n+    b\r\n", {{2, 1, 2, 1, {"\tb\r\n"}, {"    b\r\n"}}}},
        {"no newline at the end, old side", "@@ -4 +4 @@\n-e\n\\ No newline at end of file\n+e\n",
         {{4, 1, 4, 1, {"e"}, {"e\n"}}}},
        {"no newline at the end, both sides",
         "@@ -4 +4 @@\n-e \n\\ No newline at end of file\n+e\n\\ No newline at end of file\n",
         {{4, 1, 4, 1, {"e "}, {"e"}}}},
        {"body lines that look like headers", "@@ -1,2 +1,2 @@\n--- a/x.c\n-@@ -1 +1 @@\n++++ b/x.c\n+diff --git a/b b/b\n",
         {{1, 2, 1, 2, {"-- a/x.c\n", "@@ -1 +1 @@\n"}, {"+++ b/x.c\n", "diff --git a/b b/b\n"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<FileEdits> files =
            parse_file_edits_text(header("a/a.c b/a.c") + "--- a/a.c\n+++ b/a.c\n" + c.body).files;
        // Must hold before files[0] is touched; reading an empty vector would be undefined.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].name, "a.c");
        EXPECT_FALSE(files[0].binary);
        expect_edits(files[0], c.expected);
    }
}

TEST(FileEditsParser, NamesIdsAndModes)
{
    // Ids of 64 digits beside the 40-digit ones show that the parser takes the id up to its
    // separator and not by a fixed length.
    const std::string sha256_old(64, 'a');
    const std::string sha256_new(64, 'b');
    // Each file stresses one way of writing the header. In "a/my b/file.c b/my b/file.c" the first
    // " b/" is inside the name, so the split has to be where both halves agree, and the tab after
    // such a name is not part of it. Quoted names carry escapes: \303\251 are the octal bytes c3
    // a9. The index line of run.sh has no mode, so its mode comes from "new mode", and mode.c has
    // no index line at all, hence no ids.
    const std::string text =
        header("a/plain.c b/plain.c") + "--- a/plain.c\n+++ b/plain.c\n@@ -1 +1 @@\n-x\n+y\n" +
        header("a/my b/file.c b/my b/file.c") + "--- a/my b/file.c\t\n+++ b/my b/file.c\t\n@@ -1 +1 @@\n-x\n+y\n" +
        header("\"a/tab\\there \\\"q\\\".c\" \"b/tab\\there \\\"q\\\".c\"") +
        "--- \"a/tab\\there \\\"q\\\".c\"\n+++ \"b/tab\\there \\\"q\\\".c\"\n@@ -1 +1 @@\n-x\n+y\n" +
        header("\"a/caf\\303\\251.c\" \"b/caf\\303\\251.c\"") + "Binary files \"a/caf\\303\\251.c\" and "
        "\"b/caf\\303\\251.c\" differ\n" +
        "diff --git a/run.sh b/run.sh\nold mode 100644\nnew mode 100755\nindex " + k_old + ".." + k_new +
        "\n--- a/run.sh\n+++ b/run.sh\n@@ -2 +2 @@\n-x\n+y\n" +
        "diff --git a/mode.c b/mode.c\nold mode 100755\nnew mode 100644\n" +
        "diff --git a/s.c b/s.c\nindex " + sha256_old + ".." + sha256_new + " 100755\n--- a/s.c\n+++ b/s.c\n"
        "@@ -1 +1 @@\n-x\n+y\n";
    std::vector<FileEdits> files = parse_file_edits_text(text).files;
    struct Expected {
        std::string name, mode, old_blob, new_blob;
        bool binary;
        std::size_t edit_count;
    };
    const std::vector<Expected> expected = {
        {"plain.c", "100644", k_old, k_new, false, 1},
        {"my b/file.c", "100644", k_old, k_new, false, 1},
        {"tab\there \"q\".c", "100644", k_old, k_new, false, 1},
        {"caf\xc3\xa9.c", "100644", k_old, k_new, true, 0},
        {"run.sh", "100755", k_old, k_new, false, 1},
        {"mode.c", "100644", "", "", false, 0},
        {"s.c", "100755", sha256_old, sha256_new, false, 1},
    };
    ASSERT_EQ(files.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(files[i].name, expected[i].name);
        EXPECT_EQ(files[i].mode, expected[i].mode);
        EXPECT_EQ(files[i].old_blob, expected[i].old_blob);
        EXPECT_EQ(files[i].new_blob, expected[i].new_blob);
        EXPECT_EQ(files[i].binary, expected[i].binary);
        EXPECT_EQ(files[i].edits.size(), expected[i].edit_count);
    }
}

// A diff whose context spans the whole file gives the edits the diff without context gives,
// and the formatted content.
TEST(FileEditsParser, WholeFileContextGivesTheSameEditsAndTheContent)
{
    struct Case {
        const char* name;
        std::string body;
        std::vector<ExpectedEdit> expected;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"edits between context lines", "@@ -1,6 +1,6 @@\n a\n-b \n+b\n c\n-\td\n-e\n+    d\n+e\n f\n",
         {{2, 1, 2, 1, {"b \n"}, {"b\n"}}, {4, 2, 4, 2, {"\td\n", "e\n"}, {"    d\n", "e\n"}}}, "a\nb\nc\n    d\ne\nf\n"},
        {"an insertion and a deletion numbered by the line before", "@@ -1,4 +1,4 @@\n a\n+\n b\n c\n-\n",
         {{1, 0, 2, 1, {}, {"\n"}}, {4, 1, 4, 0, {"\n"}, {}}}, "a\n\nb\nc\n"},
        {"an edit at the top", "@@ -1,2 +1,2 @@\n-\ta\n+    a\n b\n", {{1, 1, 1, 1, {"\ta\n"}, {"    a\n"}}},
         "    a\nb\n"},
        {"an empty context line written empty, CRLF", "@@ -1,3 +1,3 @@\n a\r\n\n-b \r\n+b\r\n",
         {{3, 1, 3, 1, {"b \r\n"}, {"b\r\n"}}}, "a\r\n\nb\r\n"},
        {"no line end on the last context line", "@@ -1,2 +1,2 @@\n-a \n+a\n b\n\\ No newline at end of file\n",
         {{1, 1, 1, 1, {"a \n"}, {"a\n"}}}, "a\nb"},
        {"no line end on the last new line", "@@ -1,2 +1,2 @@\n a\n-b \n+b\n\\ No newline at end of file\n",
         {{2, 1, 2, 1, {"b \n"}, {"b"}}}, "a\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedEdits parsed = parse_file_edits_text(header("a/a.c b/a.c") + "--- a/a.c\n+++ b/a.c\n" + c.body, true);
        ASSERT_EQ(parsed.files.size(), 1u);
        expect_edits(parsed.files[0], c.expected);
        // The contents run parallel to the files, so index 0 belongs to the file checked above.
        EXPECT_EQ(parsed.contents[0], c.content);
    }
}

TEST(FileEditsParser, HandsOutEachFileBeforeReadingTheNext)
{
    std::vector<std::string> seen;
    // The callback is the only way results leave the parser here; the name is copied into seen, so
    // nothing depends on the FileEdits after the call.
    FileEditsParser parser([&](const FileEdits& file, std::string_view) { seen.push_back(file.name); });
    for (std::string_view line : {"diff --git a/one.c b/one.c", "@@ -1 +1 @@", "-a", "+b"}) {
        parser.feed(line);
    }
    // The hunk has all its lines by now, but another hunk of the same file could follow, so the
    // file is held back until the next file header or finish.
    EXPECT_TRUE(seen.empty());
    parser.feed("diff --git a/two.c b/two.c");
    EXPECT_EQ(seen, Lines{"one.c"});
    // No header follows the last file, so without this call two.c would never be handed out.
    parser.finish();
    EXPECT_EQ(seen, (Lines{"one.c", "two.c"}));
}

TEST(FileEditsParser, DiffsTheToolDidNotAskForStop)
{
    // The first hunk promises two old lines and delivers one, which shows only when the text ends.
    // The context line is refused because whole-file context was not requested; the same kind of
    // line is accepted in the test that passes true.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a hunk cut short", header("a/a.c b/a.c") + "@@ -1,2 +1 @@\n-x\n"},
        {"a context line", header("a/a.c b/a.c") + "@@ -1 +1 @@\n x\n+y\n"},
        {"a hunk before any file", "@@ -1 +1 @@\n-x\n+y\n"},
        {"two different names", "diff --git a/a.c b/b.c\n"},
        {"a bad hunk header", header("a/a.c b/a.c") + "@@ -x +1 @@\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(parse_file_edits_text(text), commands::FatalStop);
    }
}

}  // namespace
}  // namespace gvf::trees
