/*
 * Checks how formatter edits are confined to the changed lines of a file. confine_edits sorts
 * edits into those that touch a range and those left out, and reports when an edit outside changes
 * more than blanks. differs_in_blanks_only is the test for that difference, and undo_edits takes
 * the left-out edits back out of the formatted text. Content that does not hold the edits to undo
 * ends in FatalStop.
 */
#include "outcome/confinement.hpp"

#include "commands/fatal.hpp"

#include <gtest/gtest.h>

namespace gvf::outcome {
namespace {

using discovery::Range;
using trees::Edit;
using Lines = std::vector<std::string>;

// Takes both counts from the lines, so they cannot disagree with them. The braces evaluate from
// left to right, so the sizes are read before the vectors are moved from.
Edit replace(std::size_t old_start, Lines old_lines, std::size_t new_start, Lines new_lines)
{
    return Edit{old_start, old_lines.size(), new_start, new_lines.size(), std::move(old_lines), std::move(new_lines)};
}

// Where each of the file's edits, as confinement counts them, starts on the old side.
std::vector<std::size_t> starts(const std::vector<Edit>& edits)
{
    std::vector<std::size_t> result;
    for (const Edit& edit : edits) {
        result.push_back(edit.old_start);
    }
    return result;
}

TEST(Confinement, KeepsTheEditsThatTouchTheChangedLines)
{
    struct Case {
        const char* name;
        std::vector<Range> ranges;
        std::vector<Edit> edits;
        // Counts the edits after hunks are split, so it can be larger than edits.size(): the
        // re-indented block of three lines is one hunk but three edits.
        std::size_t edit_count;
        std::vector<std::size_t> left_out;  // old starts
    };
    const Lines blank_a = {"a \n"};
    const Lines a = {"a\n"};
    const std::vector<Case> cases = {
        {"inside kept, outside left out", {{10, 3}}, {replace(4, blank_a, 4, a), replace(11, blank_a, 11, a)}, 2, {4}},
        {"a hunk over the range's first line kept whole", {{10, 3}},
         {replace(8, {"f(x,\n", "  y);\n", "\tz;\n"}, 8, {"f(x, y);\n", "z;\n"})}, 1, {}},
        {"a hunk over the range's last line kept whole", {{10, 3}},
         {replace(12, {"a  \n", "b  \n", "c\n"}, 12, {"a b\n", "c\n"})}, 1, {}},
        {"a hunk ending just before the range left out", {{10, 3}},
         {replace(8, {"a  \n", "b  \n"}, 8, {"a b\n"})}, 1, {8}},
        {"insertions at either edge kept", {{10, 3}},
         {Edit{9, 0, 9, 1, {}, {"\n"}}, Edit{12, 0, 14, 1, {}, {"\n"}}}, 2, {}},
        {"insertions a line away left out", {{10, 3}},
         {Edit{8, 0, 8, 1, {}, {"\n"}}, Edit{13, 0, 15, 1, {}, {"\n"}}}, 2, {8, 13}},
        {"deletions next to the range kept", {{10, 3}},
         {Edit{9, 1, 8, 0, {"\n"}, {}}, Edit{13, 2, 11, 0, {"\n", "\n"}, {}}}, 2, {}},
        {"deletions a line away left out", {{10, 3}},
         {Edit{8, 1, 7, 0, {"\n"}, {}}, Edit{14, 1, 12, 0, {"\n"}, {}}}, 2, {8, 14}},
        {"a re-indented block counts line by line", {{11, 1}},
         {replace(10, {"\tx;\n", "\ty;\n", "\tz;\n"}, 10, {"    x;\n", "    y;\n", "    z;\n"})}, 3, {10, 12}},
        {"a re-indented block's unchanged lines are no edits", {{11, 1}},
         {replace(10, {"\tx;\n", "y;\n", "\tz;\n"}, 10, {"x;\n", "y;\n", "z;\n"})}, 2, {10, 12}},
        {"lines joined are one edit, however they differ", {{20, 1}},
         {replace(10, {"int\n", "x;\n"}, 10, {"int x;\n", "\n"})}, 1, {10}},
        {"every range counts, in any order", {{30, 1}, {5, 1}},
         {replace(5, blank_a, 5, a), replace(17, blank_a, 17, a), replace(30, blank_a, 30, a)}, 3, {17}},
        {"the place of deleted lines: a change of the line before left out", {{4, 1, true}},
         {replace(4, blank_a, 4, a), replace(5, blank_a, 5, a)}, 2, {4, 5}},
        {"the place of deleted lines: lines joined across it kept", {{4, 1, true}},
         {replace(4, {"f(a,\n", "  c);\n"}, 4, {"f(a, c);\n"})}, 1, {}},
        {"the place of deleted lines: an insertion there, a deletion reaching it kept", {{4, 1, true}},
         {Edit{4, 0, 5, 1, {}, {"\n"}}, Edit{5, 1, 5, 0, {"\n"}, {}}}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Confinement confinement = confine_edits(c.ranges, c.edits);
        EXPECT_EQ(confinement.edit_count, c.edit_count);
        EXPECT_EQ(starts(confinement.left_out), c.left_out);
        // The edits in the table change blanks alone, so leaving some out must not count as code
        // outside the range.
        EXPECT_FALSE(confinement.code_outside);
    }
}

TEST(Confinement, AnEditOutsideThatChangesCodeKeepsEveryEdit)
{
    // An include sorted: the line moved to the top lies outside the change at line 3.
    std::vector<Range> ranges = {{3, 1}};
    std::vector<Edit> edits = {Edit{0, 0, 1, 1, {}, {"#include <a>\n"}}, Edit{3, 1, 3, 0, {"#include <a>\n"}, {}},
                               replace(9, {"x; \n"}, 9, {"x;\n"})};
    Confinement confinement = confine_edits(ranges, edits);
    EXPECT_TRUE(confinement.code_outside);
    EXPECT_TRUE(confinement.keeps_all());
    EXPECT_EQ(confinement.edit_count, 3u);
}

TEST(Confinement, BlanksAlone)
{
    // The lines of each side are compared as one text without blanks, so a line break, carriage
    // return, form feed or vertical tab counts like a space, and "x ;" equals "x;". Joining two //
    // comments is more than blanks, because the second marker goes away.
    EXPECT_TRUE(differs_in_blanks_only({"\tint  x ;\r\n"}, {"    int x;\n"}));
    EXPECT_TRUE(differs_in_blanks_only({"f(a,\n", "  b);\n"}, {"f(a, b);\n"}));
    EXPECT_TRUE(differs_in_blanks_only({}, {"\n", " \f\v\n"}));
    EXPECT_TRUE(differs_in_blanks_only({"}"}, {"}\n"}));
    EXPECT_FALSE(differs_in_blanks_only({"#include <b>\n"}, {"#include <a>\n"}));
    EXPECT_FALSE(differs_in_blanks_only({"x;\n"}, {"x;\n", "y;\n"}));
    EXPECT_FALSE(differs_in_blanks_only({"// a\n", "// b\n"}, {"// a b\n"}));
}

TEST(Confinement, UndoingEditsRestoresTheirOldLines)
{
    struct Case {
        const char* name;
        std::string formatted;
        std::vector<Edit> left_out;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"nothing left out", "a\nb\n", {}, "a\nb\n"},
        {"a replacement", "a\nb\nc\n", {replace(2, {"\tb  \n"}, 2, {"b\n"})}, "a\n\tb  \nc\n"},
        {"an insertion and a deletion", "x\na\n\nb\n", {Edit{1, 0, 2, 1, {}, {"a\n"}}, Edit{3, 2, 3, 0, {"\n", "\n"}, {}}},
         "x\n\n\n\nb\n"},
        {"lines joined, then the last line without its end", "f(a, b);\nz", {replace(1, {"f(a,\n", "b);\n"}, 1, {"f(a, b);\n"}),
         replace(3, {"z "}, 2, {"z"})}, "f(a,\nb);\nz "},
        {"CRLF lines", "a\r\nb\r\n", {replace(2, {"b \r\n"}, 2, {"b\r\n"})}, "a\r\nb \r\n"},
        {"a line end added at the end", "a\nb\n", {replace(2, {"b"}, 2, {"b\n"})}, "a\nb"},
        {"a deletion at the top", "b\n", {Edit{1, 1, 0, 0, {"\n"}, {}}}, "\nb\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(undo_edits(c.formatted, c.left_out, "a.c"), c.expected);
    }
}

TEST(Confinement, ContentWithoutTheEditsStops)
{
    EXPECT_THROW(undo_edits("a\nb\n", {replace(2, {"x\n"}, 2, {"y\n"})}, "a.c"), commands::FatalStop);
    EXPECT_THROW(undo_edits("a\n", {replace(5, {"x\n"}, 5, {"y\n"})}, "a.c"), commands::FatalStop);
}

}  // namespace
}  // namespace gvf::outcome
