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
    std::vector<FileRanges> expected;
};

TEST(ExtractLines, TableOfDiffs)
{
    const std::vector<DiffCase> cases = {
        {"count defaults to 1", "+++ b/a.c\n@@ -10,3 +10 @@\n-x\n-y\n-z\n+w\n", {{"a.c", {{10, 1}}}}},
        {"pure deletion formats the line before", "+++ b/a.c\n@@ -5,2 +4,0 @@\n-x\n-y\n", {{"a.c", {{4, 1}}}}},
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
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_diff_text(c.diff).entries(), c.expected);
    }
}

TEST(ExtractLines, ReadsTheDiffFromAPipe)
{
    const std::string long_added_line = "+" + std::string(300000, 'x') + "\n";
    const std::string diff = "diff --git a/a.c b/a.c\n--- a/a.c\n+++ b/a.c\n@@ -2,0 +3,2 @@\n" + long_added_line +
                             "+++ not/a/header.c\n+++ b/b.c\n@@ -7 +7 @@\n-old\n+new\n";
    commands::Pipe pipe = commands::make_pipe();
    std::thread writer([&diff, fd = std::move(pipe.write)]() mutable {
        commands::write_all(fd.get(), diff);
        fd.close();
    });
    ChangedLines changed = extract_lines(pipe.read);
    writer.join();
    const std::vector<FileRanges> expected = {{"a.c", {{3, 2}}}, {"b.c", {{7, 1}}}};
    EXPECT_EQ(changed.entries(), expected);
}

}  // namespace
}  // namespace gvf::discovery
