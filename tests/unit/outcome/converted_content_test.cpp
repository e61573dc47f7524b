/*
 * Checks carry_edits, which applies edits made against a file's stored content to a working copy
 * whose line ends or $Id$ expansion differ from it. Untouched lines stay as the working copy has
 * them, and content that does not match the stored lines gives nullopt.
 */
#include "outcome/converted_content.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gvf::outcome {
namespace {

// Sets only the old side's place and the new lines; old_lines and new_start keep their defaults,
// so the results below cannot rest on them.
trees::Edit edit(std::size_t old_start, std::size_t old_count, std::vector<std::string> new_lines)
{
    trees::Edit made;
    made.old_start = old_start;
    made.old_count = old_count;
    made.new_count = new_lines.size();
    made.new_lines = std::move(new_lines);
    return made;
}

TEST(CarryEdits, TheFormattersLinesTakeTheWorkingCopysLineEnds)
{
    struct Case {
        const char* name;
        std::string working;
        std::string stored;
        std::vector<trees::Edit> edits;
        std::optional<std::string> expected;
    };
    // New lines take the end of the first line they replace: joining "a\r\n" and "b\n" gives CRLF.
    // An insertion takes the end of the line before it, or at the top that of the line after. A
    // last line without an end that is given one takes it from the line before. The two texts must
    // match line by line even when there is no edit to carry.
    const std::vector<Case> cases = {
        {"a line replaced in CRLF", "a\r\nb  \r\nc\r\n", "a\nb  \nc\n", {edit(2, 1, {"b\n"})}, "a\r\nb\r\nc\r\n"},
        {"each line its own end", "a\nb  \r\nc\n", "a\nb  \nc\n", {edit(2, 1, {"b\n"})}, "a\nb\r\nc\n"},
        {"a line split in two", "a\r\nb;c\r\n", "a\nb;c\n", {edit(2, 1, {"b;\n", "c\n"})}, "a\r\nb;\r\nc\r\n"},
        {"two lines joined", "a\r\nb\nc\r\n", "a\nb\nc\n", {edit(1, 2, {"ab\n"})}, "ab\r\nc\r\n"},
        {"a line inserted at the top", "a\r\n", "a\n", {edit(0, 0, {"x\n"})}, "x\r\na\r\n"},
        {"a line inserted after the first", "a\r\nb\n", "a\nb\n", {edit(1, 0, {"x\n"})}, "a\r\nx\r\nb\n"},
        {"a line deleted", "a\r\nb\r\nc\r\n", "a\nb\nc\n", {edit(2, 1, {})}, "a\r\nc\r\n"},
        {"the last line without its end", "a\r\nb  ", "a\nb  ", {edit(2, 1, {"b"})}, "a\r\nb"},
        {"an end given to the last line", "a\r\nb  ", "a\nb  ", {edit(2, 1, {"b\n"})}, "a\r\nb\r\n"},
        {"an ident expansion is the stored $Id$", "$Id: 12ab $\r\nb  \r\n", "$Id$\nb  \n", {edit(2, 1, {"b\n"})},
         "$Id: 12ab $\r\nb\r\n"},
        {"no edit: the working copy as it is", "a\r\n", "a\n", {}, "a\r\n"},
        {"lines that are not the stored ones", "Xa\nb\n", "a\nb\n", {edit(2, 1, {"c\n"})}, std::nullopt},
        {"another number of lines", "a\nb\n", "a\n", {}, std::nullopt},
        {"a last line's end only in one of them", "a\n", "a", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(carry_edits(c.working, c.stored, c.edits), c.expected);
    }
}

}  // namespace
}  // namespace gvf::outcome
