#pragma once
// Which of the formatter's edits to a file touch the file's changed lines.
//
// An edit is one hunk of the formatter's edits (trees/formatter_edits.hpp), except that a hunk
// replacing n lines by n lines that differ from them in blanks alone, line by line (a
// re-indented block), counts as n edits of one line each, so that only the re-indented lines
// that were changed are kept.
//
// A changed range of lines s to e is touched by an edit that
//   - replaces lines a to b, when they overlap: a <= e and s <= b;
//   - inserts lines after line q (0: at the top), when it lies inside or at an edge of the range:
//     s - 1 <= q <= e;
//   - only deletes lines a to b, when they overlap or adjoin the range: a - 1 <= e and s - 1 <= b.
// A change that only deleted lines after line p (`Range::only_deleted`) has no lines of its own:
// it is the place between lines p and p + 1, touched by a replacement of both of them
// (a <= p < b), an insertion there (q = p), and a deletion that reaches it (a - 1 <= p <= b).
// Line numbers are those of the unformatted content, which is the content the changed lines
// were read from.
//
// Only edits whose old and new lines differ in blanks alone (space, tab, line ends, vertical tab,
// form feed) may be left out. When an edit of any other kind touches no range, every edit of the
// file is kept, so that leaving edits out never changes code.

#include "discovery/changed_lines.hpp"
#include "trees/formatter_edits.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::outcome {

struct Confinement {
    std::size_t edit_count = 0;         // the file's edits, re-indented blocks counted by line
    std::vector<trees::Edit> left_out;  // the edits left out, in order
    bool code_outside = false;          // an edit touching no range changes more than blanks

    bool keeps_all() const { return left_out.empty(); }
    bool leaves_all_out() const { return edit_count > 0 && left_out.size() == edit_count; }
};

Confinement confine_edits(std::span<const discovery::Range> ranges, const std::vector<trees::Edit>& edits);

// Whether `old_lines` and `new_lines` hold the same text once every blank is taken out.
bool differs_in_blanks_only(const std::vector<std::string>& old_lines, const std::vector<std::string>& new_lines);

// The formatted content with the left-out edits undone. A content that does not hold the new
// lines of an edit where the edit says ends the run naming `name`.
std::string undo_edits(std::string_view formatted, const std::vector<trees::Edit>& left_out, std::string_view name);

}  // namespace gvf::outcome
