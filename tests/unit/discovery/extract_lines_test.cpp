/*
 * Feeds diffs to the parser and compares the files, line ranges, modes and object ids it collects.
 * The tables go through `parse_diff_text`; one test drives a `DiffParser` line by line, and
 * another has `extract_lines` read from a pipe. A range is a start line on the new side and a
 * count, with a third field set for a pure deletion. The counts in a `@@` line tell how many lines
 * of content follow, so text within them that looks like a header must change nothing.
 */
#include "discovery/diff_parser.hpp"

#include "commands/fd.hpp"
#include "discovery/compute_diff.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace gvf::discovery {
namespace {

struct DiffCase {
    const char* name;
    std::string diff;
    std::vector<FileRangesCopy> expected;
};

// Compares whole lists, so an extra, missing or misplaced file fails a row just as a wrong range
// does.
void expect_entries(const std::vector<DiffCase>& cases)
{
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_diff_text(c.diff).copies(), c.expected);
    }
}

TEST(ExtractLines, TableOfDiffs)
{
    // The name is what follows the first slash of the `+++ ` line, once quotes and escapes are
    // undone and a trailing TAB or carriage return is gone: `w/src/a.c` gives `src/a.c`, and
    // `\303\251` becomes the two bytes C3 A9. A new side of `/dev/null` opens no entry.
    const std::vector<DiffCase> cases = {
        {"count defaults to 1", "+++ b/a.c\n@@ -10,3 +10 @@\n-x\n-y\n-z\n+w\n", {{"a.c", {{10, 1}}}}},
        {"pure deletion formats the line before", "+++ b/a.c\n@@ -5,2 +4,0 @@\n-x\n-y\n", {{"a.c", {{4, 1, true}}}}},
        {"new file", "--- /dev/null\n+++ b/n.c\n@@ -0,0 +1,25 @@\n", {{"n.c", {{1, 25}}}}},
        {"deleted file gets no entry", "--- a/d.c\n+++ /dev/null\n@@ -1,25 +0,0 @@\n", {}},
        {"two hunks keep diff order", "+++ b/a.c\n@@ -1 +1 @@\n-a\n+b\n@@ -9,0 +10,2 @@\n+c\n+d\n",
         {{"a.c", {{1, 1}, {10, 2}}}}},
        {"files keep diff order", "+++ b/z.c\n@@ -1 +1 @@\n-a\n+b\n+++ b/a.c\n@@ -3 +3 @@\n-a\n+b\n",
         {{"z.c", {{1, 1}}}, {"a.c", {{3, 1}}}}},
        {"path with a space loses its TAB", "+++ b/my file.c\t\n@@ -1 +1 @@\n-a\n+b\n", {{"my file.c", {{1, 1}}}}},
        {"quoted non-ASCII path", "+++ \"b/caf\\303\\251.c\"\n@@ -1 +1 @@\n-a\n+b\n",
         {{"caf\xc3\xa9.c", {{1, 1}}}}},
        {"quoted path with a double quote", "+++ \"b/say \\\"hi\\\".c\"\n@@ -1 +1 @@\n-a\n+b\n",
         {{"say \"hi\".c", {{1, 1}}}}},
        {"added line that looks like a header", "+++ b/a.c\n@@ -1,0 +2,2 @@\n+++ x/y.c\n+z\n@@ -8 +9 @@\n-a\n+b\n",
         {{"a.c", {{2, 2}, {9, 1}}}}},
        {"CRLF diff", "+++ b/a.c\r\n@@ -1 +1,2 @@\r\n-a\r\n+b\r\n+c\r\n", {{"a.c", {{1, 2}}}}},
        {"prefix before the first slash dropped whatever it is", "+++ w/src/a.c\n@@ -1 +1 @@\n-a\n+b\n",
         {{"src/a.c", {{1, 1}}}}},
        {"quoted path with a TAB escape", "+++ \"b/tab\\there.c\"\n@@ -1 +1 @@\n-a\n+b\n",
         {{"tab\there.c", {{1, 1}}}}},
        {"deletions at the very top give no entry",
         "+++ b/top.c\n@@ -1,2 +0,0 @@\n-a\n-b\n+++ b/next.c\n@@ -4,0 +5 @@\n+c\n", {{"next.c", {{5, 1}}}}},
    };
    expect_entries(cases);
}

// Each file keeps the new side's mode and object id from its extended header; the rows are
// headers as Git writes them in the three modes, with and without rename detection.
TEST(ExtractLines, NewSideModeAndIdComeFromTheExtendedHeader)
{
    // SHA-256 ids have 64 hex digits where SHA-1 has 40, so this row fails if the parser assumes
    // the shorter length.
    const std::string sha256_index = "index " + std::string(64, 'a') + ".." + std::string(64, 'b') + " 100755\n";
    // An unchanged mode stands at the end of the `index` line. A new or changed one has a line of
    // its own and `index` then carries none, so the parser has to combine both: `new mode 100755`
    // with `index 2b9d16b..62712c2` gives 0100755 and `62712c2`. What one `diff --git` section
    // gave must not reach the next, or `y.c` would take the mode of `x.c`, and the link `m.c` the
    // 100644 of the deleted file.
    const std::vector<DiffCase> cases = {
        {"same mode on the index line",
         "diff --git a/a.c b/a.c\nindex 6d1a0d4..2b9d16b 100644\n--- a/a.c\n+++ b/a.c\n@@ -1,0 +2 @@\n+x\n",
         {{"a.c", {{2, 1}}, 0100644, "2b9d16b"}}},
        {"new file",
         "diff --git a/n.c b/n.c\nnew file mode 100755\nindex 0000000..29599ce\n--- /dev/null\n+++ b/n.c\n"
         "@@ -0,0 +1 @@\n+x\n",
         {{"n.c", {{1, 1}}, 0100755, "29599ce"}}},
        {"mode change with an edit",
         "diff --git a/e.c b/e.c\nold mode 100644\nnew mode 100755\nindex 2b9d16b..62712c2\n--- a/e.c\n+++ b/e.c\n"
         "@@ -2 +2 @@\n-x\n+y\n",
         {{"e.c", {{2, 1}}, 0100755, "62712c2"}}},
        {"full object ids of SHA-256", "diff --git a/a.c b/a.c\n" + sha256_index + "--- a/a.c\n+++ b/a.c\n@@ -1 +1 @@\n-x\n+y\n",
         {{"a.c", {{1, 1}}, 0100755, std::string(64, 'b')}}},
        {"submodule",
         "diff --git a/lib.c b/lib.c\nindex ec7e6eb..433f44b 160000\n--- a/lib.c\n+++ b/lib.c\n@@ -1 +1 @@\n"
         "-Subproject commit ec7e6eb\n+Subproject commit 433f44b\n",
         {{"lib.c", {{1, 1}}, 0160000, "433f44b"}}},
        {"a file replaced by a link: deleted, then new",
         "diff --git a/m.c b/m.c\ndeleted file mode 100644\nindex 6d1a0d4..0000000\n--- a/m.c\n+++ /dev/null\n"
         "@@ -1 +0,0 @@\n-int x;\ndiff --git a/m.c b/m.c\nnew file mode 120000\nindex 0000000..9e0ce5f\n"
         "--- /dev/null\n+++ b/m.c\n@@ -0,0 +1 @@\n+target.c\n\\ No newline at end of file\n",
         {{"m.c", {{1, 1}}, 0120000, "9e0ce5f"}}},
        {"no mode given: the next file does not inherit one",
         "diff --git a/x.c b/x.c\nindex 1..2 100755\n--- a/x.c\n+++ b/x.c\n@@ -1 +1 @@\n-a\n+b\n"
         "diff --git a/y.c b/y.c\n--- a/y.c\n+++ b/y.c\n@@ -1 +1 @@\n-a\n+b\n",
         {{"x.c", {{1, 1}}, 0100755, "2"}, {"y.c", {{1, 1}}, 0, ""}}},
        {"a body line that reads like a header is content",
         "diff --git a/a.c b/a.c\nindex 1..2 100644\n--- a/a.c\n+++ b/a.c\n@@ -1,0 +2,2 @@\n+new mode 120000\n"
         "+index 1..2 160000\n",
         {{"a.c", {{2, 2}}, 0100644, "2"}}},
    };
    expect_entries(cases);
}

// A marker is an added line that begins with seven or more of the same character out of `<`, `=`,
// `>` and `|`, followed by a space or the end of the line. Six are too few, and `<<<<<<<HEAD`
// fails for want of the space.
TEST(ExtractLines, AddedLinesThatLookLikeConflictMarkersAreNoted)
{
    struct Case {
        const char* name;
        std::string added;
        bool noted;
    };
    const std::vector<Case> cases = {
        {"ours", "<<<<<<< HEAD\n", true},
        {"the middle", "=======\n", true},
        {"theirs", ">>>>>>> side\n", true},
        {"the base of a diff3 conflict", "||||||| merged common ancestors\n", true},
        {"a longer marker size", "<<<<<<<<<< HEAD\r\n", true},
        {"a marker at the end of a file without its line end", ">>>>>>> side", true},
        {"too short", "<<<<<< HEAD\n", false},
        {"no space after it", "<<<<<<<HEAD\n", false},
        {"a rule in a comment", "// =======\n", false},
        {"a run followed by a word", "========x\n", false},
        {"a shift in code", "a <<<<<<< b\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The `+` belongs to the diff and is not part of the tested text. The newline added at the
        // end closes the row that has none; in the others it leaves an empty line after the hunk,
        // which must do no harm.
        ChangedLines changed = parse_diff_text("+++ b/a.c\n@@ -1,0 +2 @@\n+" + c.added + "\n");
        EXPECT_EQ(changed.conflict_marker_seen(), c.noted);
    }
    // A removed line is no leftover.
    EXPECT_FALSE(parse_diff_text("+++ b/a.c\n@@ -2 +1,0 @@\n-=======\n").conflict_marker_seen());
}

// With rename and copy detection Git names the new path in "+++ " and gives only the edited
// lines: a moved file brings its edits, a pure rename or copy nothing.
TEST(ExtractLines, RenamedAndCopiedFilesBringOnlyTheirEditedLines)
{
    // A pure rename or copy has no `+++ ` line and no hunk, so its `diff --git` and `rename to`
    // lines must not open an entry by themselves. Git puts a TAB after a header name that holds a
    // space, as for `ren ame.c`. Text after the second `@@`, such as `int v4;`, is context and has
    // no part in the range.
    const std::vector<DiffCase> cases = {
        {"rename with an edit",
         "diff --git a/old.c b/new.c\nsimilarity index 95%\nrename from old.c\nrename to new.c\n"
         "index 6aef0e7..e43ebbd 100644\n--- a/old.c\n+++ b/new.c\n@@ -5 +5 @@ int v4;\n-int v5;\n+int v5; \n",
         {{"new.c", {{5, 1}}, 0100644, "e43ebbd"}}},
        {"pure rename", "diff --git a/old.c b/new.c\nsimilarity index 100%\nrename from old.c\nrename to new.c\n", {}},
        {"rename, mode change and an edit, into a name with a space",
         "diff --git a/new.c b/ren ame.c\nold mode 100644\nnew mode 100755\nsimilarity index 95%\n"
         "rename from new.c\nrename to ren ame.c\nindex e43ebbd..2990371\n--- a/new.c\n+++ b/ren ame.c\t\n"
         "@@ -7 +7 @@ int v6;\n-int v7;\n+int v7; \n",
         {{"ren ame.c", {{7, 1}}, 0100755, "2990371"}}},
        {"pure copy beside an edit of its source",
         "diff --git a/mod.c b/copy.c\nsimilarity index 100%\ncopy from mod.c\ncopy to copy.c\n"
         "diff --git a/mod.c b/mod.c\nindex 2b9d16b..62712c2 100644\n--- a/mod.c\n+++ b/mod.c\n"
         "@@ -2,0 +3 @@ int y;\n+int z;\n",
         {{"mod.c", {{3, 1}}, 0100644, "62712c2"}}},
    };
    expect_entries(cases);
}

// The staged diff names an unresolved conflict in a line of its own, with the name unquoted.
TEST(ExtractLines, UnmergedPathsAreKeptApartWithoutRanges)
{
    // An unmerged name runs to the end of its line, TAB and non-ASCII bytes included, with no
    // unquoting. The same words after a `+` inside the hunk are content, so `fake.c` must not
    // appear.
    ChangedLines changed = parse_diff_text("* Unmerged path a.c\n"
                                           "* Unmerged path t\tab \xc3\xa9.c\n"
                                           "diff --git a/k.c b/k.c\nindex 1..2 100644\n--- a/k.c\n+++ b/k.c\n"
                                           "@@ -1,0 +2 @@\n+* Unmerged path fake.c\n");
    const std::vector<FileRangesCopy> expected = {{"k.c", {{2, 1}}, 0100644, "2"}};
    EXPECT_EQ(changed.copies(), expected);
    EXPECT_EQ(changed.unmerged(), (std::vector<std::string>{"a.c", "t\tab \xc3\xa9.c"}));
}

// A diff of the whole change read for some of its paths only.
TEST(ExtractLines, KeptPathsAloneGetEntries)
{
    // Paths are given without the `b/` prefix and by their new names: the renamed file is kept as
    // `src/new.c`, while its old name plays no part. The set also applies to unmerged paths, which
    // is why `v.c` is missing below.
    const std::unordered_set<std::string> kept = {"src/new.c", "u.c"};
    // The parser is handed the address of the set. `kept` is declared first and so outlives it.
    DiffParser parser(&kept);
    for (const char* line : {"* Unmerged path u.c\n", "* Unmerged path v.c\n", "diff --git a/old.c b/src/new.c\n",
                             "similarity index 90%\n", "index 1..2 100644\n", "--- a/old.c\n", "+++ b/src/new.c\n",
                             "@@ -3 +3 @@\n", "-a\n", "+b\n", "diff --git a/x.c b/x.c\n", "index 3..4 100644\n",
                             "--- a/x.c\n", "+++ b/x.c\n", "@@ -1 +1 @@\n", "-a\n", "+b\n"}) {
        // Lines go in one by one with their line ends. Those of `x.c` are fed in full as well, and
        // must neither open an entry nor add to that of `src/new.c`.
        parser.feed(line);
    }
    ChangedLines changed = parser.take();
    const std::vector<FileRangesCopy> expected = {{"src/new.c", {{3, 1}}, 0100644, "2"}};
    EXPECT_EQ(changed.copies(), expected);
    EXPECT_EQ(changed.unmerged(), (std::vector<std::string>{"u.c"}));
}

TEST(ExtractLines, ReadsTheDiffFromAPipe)
{
    // Longer than a pipe usually holds, so the line reaches the reader in several parts that have
    // to be put together.
    const std::string long_added_line = "+" + std::string(300000, 'x') + "\n";
    // The first hunk announces two added lines: the long one and `+++ not/a/header.c`. With those
    // used up, `+++ b/b.c` is a real header.
    const std::string diff = "diff --git a/a.c b/a.c\n--- a/a.c\n+++ b/a.c\n@@ -2,0 +3,2 @@\n" + long_added_line +
                             "+++ not/a/header.c\n+++ b/b.c\n@@ -7 +7 @@\n-old\n+new\n";
    commands::Pipe pipe = commands::make_pipe();
    // Writing needs a thread of its own: on this one `write_all` would block on the full pipe
    // before `extract_lines` began to read. `diff` is captured by reference, which holds because
    // the thread is joined before the test ends.
    std::thread writer([&diff, fd = std::move(pipe.write)]() mutable {
        commands::write_all(fd.get(), diff);
        // The reader sees the end of the diff once the write end is closed. It was moved into the
        // thread, so `pipe` holds no second open copy that would keep the reader waiting.
        fd.close();
    });
    ChangedLines changed = extract_lines(pipe.read);
    writer.join();
    const std::vector<FileRangesCopy> expected = {{"a.c", {{3, 2}}}, {"b.c", {{7, 1}}}};
    EXPECT_EQ(changed.copies(), expected);
}

}  // namespace
}  // namespace gvf::discovery
