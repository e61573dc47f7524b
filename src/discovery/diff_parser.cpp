/*
 * Turns diff lines into the changed ranges of a `ChangedLines`, one line at a time. A line is
 * first offered to the open hunk's body, which claims it while that hunk's counts are unspent;
 * otherwise it goes through the readers for extended headers, file headers and hunk headers in
 * turn. Header lines just store the name, mode and object id in the parser, and a later hunk
 * header combines them into a range, so lines must arrive in diff order. A file without a hunk,
 * such as a pure rename, therefore gets no entry.
 */
#include "discovery/diff_parser.hpp"

#include "discovery/quoted_path.hpp"

#include <algorithm>
#include <limits>

namespace gvf::discovery {

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the decimal number at `text[position]`; nothing when there is no digit there.
std::optional<std::int64_t> read_number(std::string_view text, std::size_t& position)
{
    // On success `position` ends just past the last digit, where the caller looks for a "," or "
    // +".
    std::size_t first = position;
    std::int64_t value = 0;
    while (position < text.size() && is_digit(text[position])) {
        int digit = text[position] - '0';
        // Checked before multiplying, as signed overflow is undefined: a number above the 64-bit
        // maximum gives nothing, and the header holding it is then rejected whole.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
        ++position;
    }
    if (position == first) {
        return std::nullopt;
    }
    return value;
}

// Strips the whole trailing run, not one terminator: "a b\t\r\n" becomes "a b".
std::string_view without_line_end(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The path of a file header line, or nothing when the line is no file header.
std::optional<std::string> parse_file_header(std::string_view line)
{
    constexpr std::string_view prefix = "+++ ";
    if (line.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    std::string_view rest = line.substr(prefix.size());
    std::optional<std::string> unquoted = unquote_c_style(rest);
    std::string_view path = unquoted ? std::string_view(*unquoted) : rest.substr(0, rest.find('\n'));
    // "b/src/x.c" becomes "src/x.c". The "+++ /dev/null" of a deleted file has its slash at 0 and
    // names nothing, so the previous file stays current; that does no harm, because the deletion's
    // hunk starts at 0 on the new side and adds no range.
    std::size_t slash = path.find('/');
    if (slash == std::string_view::npos || slash == 0) {
        return std::nullopt;
    }
    path.remove_prefix(slash + 1);
    // Only an unquoted path carries the TAB that Git puts after a name with a space.
    return std::string(unquoted ? path : without_line_end(path));
}

std::optional<std::uint32_t> parse_mode(std::string_view word)
{
    word = without_line_end(word);
    // Seven octal digits are at most 21 bits, so the sum below cannot overflow. "100644" gives
    // 0100644.
    if (word.empty() || word.size() > 7 || word.find_first_not_of("01234567") != std::string_view::npos) {
        return std::nullopt;
    }
    std::uint32_t mode = 0;
    for (char digit : word) {
        mode = mode * 8 + static_cast<std::uint32_t>(digit - '0');
    }
    return mode;
}

bool starts_with(std::string_view text, std::string_view start)
{
    return text.substr(0, start.size()) == start;
}

}  // namespace

bool looks_like_conflict_marker(std::string_view line)
{
    // As Git finds leftover markers: one marker character repeated, then a space or the line's
    // end; of any run from Git's default marker size on, as the attribute may make it longer.
    constexpr std::size_t k_marker_size = 7;
    if (line.empty() || std::string_view("<>=|").find(line.front()) == std::string_view::npos) {
        return false;
    }
    // A line made of one character throughout gives `npos`, which `min` turns into the line's
    // length, so `line[run]` is read only when a character follows the run. "=======\n" has a run
    // of 7 and then a line end: a marker. "=======x" is none.
    std::size_t run = std::min(line.find_first_not_of(line.front()), line.size());
    return run >= k_marker_size && (run == line.size() || line[run] == ' ' || line[run] == '\t' ||
                                    line[run] == '\r' || line[run] == '\n');
}

// "@@ -10,2 +12 @@" gives old 10,2 and new 12,1. Both sides are read through the same `position`,
// so the old one must come first; what follows the new side is not checked.
std::optional<HunkHeader> parse_hunk_header(std::string_view line)
{
    constexpr std::string_view prefix = "@@ -";
    if (line.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    std::size_t position = prefix.size();
    // "START[,COUNT]"; a count left out is 1.
    auto read_side = [&](std::int64_t& start, std::int64_t& count) {
        std::optional<std::int64_t> first = read_number(line, position);
        if (!first) {
            return false;
        }
        start = *first;
        count = 1;
        if (position < line.size() && line[position] == ',') {
            ++position;
            std::optional<std::int64_t> number = read_number(line, position);
            if (!number) {
                return false;
            }
            count = *number;
        }
        return true;
    };
    HunkHeader header{};
    if (!read_side(header.old_start, header.old_count) || line.substr(position, 2) != " +") {
        return std::nullopt;
    }
    position += 2;
    if (!read_side(header.new_start, header.new_count)) {
        return std::nullopt;
    }
    return header;
}

void DiffParser::read_extended_header(std::string_view line)
{
    if (starts_with(line, "diff --git ")) {
        // Mode and id belong to one file; without this reset, a file whose header lacks them would
        // inherit the previous file's.
        m_new_mode = 0;
        m_new_id.clear();
    } else if (starts_with(line, "new file mode ")) {
        m_new_mode = parse_mode(line.substr(14)).value_or(0);
    } else if (starts_with(line, "new mode ")) {
        m_new_mode = parse_mode(line.substr(9)).value_or(0);
    } else if (starts_with(line, "index ")) {
        // "index OLD..NEW MODE" when the mode is the same on both sides; without a mode the
        // "new mode" line before it has given the new one.
        std::string_view rest = without_line_end(line.substr(6));
        std::size_t space = rest.find(' ');
        if (space != std::string_view::npos) {
            m_new_mode = parse_mode(rest.substr(space + 1)).value_or(0);
        }
        std::size_t dots = rest.find("..");
        if (dots != std::string_view::npos && dots < space) {
            // For "1a..2b 100644", `dots` is 2 and `space` is 6, so 2 characters from offset 4 are
            // taken: "2b". Without a mode `space` is `npos`, which passes the comparison above and
            // takes the rest of the line.
            std::string_view id = rest.substr(dots + 2, space == std::string_view::npos ? space : space - dots - 2);
            // A deleted file's new side is all zeros: no object.
            m_new_id = id.find_first_not_of('0') == std::string_view::npos ? std::string() : std::string(id);
        }
    } else if (starts_with(line, "* Unmerged path ")) {
        // Git writes this name as it is, unquoted.
        std::string_view name = line.substr(16);
        // Just the newline goes: `without_line_end` would also cut a TAB or CR that is part of the
        // name.
        if (!name.empty() && name.back() == '\n') {
            name.remove_suffix(1);
        }
        if (std::string path(name); is_kept(path)) {
            m_changed_lines.add_unmerged(std::move(path));
        }
    }
}

bool DiffParser::consume_body_line(std::string_view line)
{
    // Deciding by the counts, not by the text, is what keeps an added line "++ b/x", shown as "+++
    // b/x", from being read as a file header.
    if (m_old_left <= 0 && m_new_left <= 0) {
        return false;
    }
    if (line.empty()) {
        return false;
    }
    switch (line.front()) {
    case '-':
        --m_old_left;
        return true;
    case '+':
        --m_new_left;
        if (!m_changed_lines.conflict_marker_seen() && looks_like_conflict_marker(line.substr(1))) {
            m_changed_lines.note_conflict_marker();
        }
        return true;
    case ' ':
        --m_old_left;
        --m_new_left;
        return true;
    case '\\':
        return true;
    default:
        // No body line starts this way, so the hunk is given up and the line is read as a header
        // instead of being lost.
        m_old_left = m_new_left = 0;
        return false;
    }
}

void DiffParser::feed(std::string_view line)
{
    if (consume_body_line(line)) {
        return;
    }
    read_extended_header(line);
    if (std::optional<std::string> path = parse_file_header(line)) {
        m_current_file = std::move(*path);
    }
    if (std::optional<HunkHeader> hunk = parse_hunk_header(line)) {
        m_old_left = hunk->old_count;
        m_new_left = hunk->new_count;
        // "@@ -5,2 +4,0 @@" gives the range 4,1 with `only_deleted`. "@@ -1,2 +0,0 @@", a deletion
        // at the top of the file, has no line before it to name and adds nothing.
        if (hunk->new_start != 0 && is_kept(m_current_file)) {
            Range range{hunk->new_start, hunk->new_count == 0 ? 1 : hunk->new_count, hunk->new_count == 0};
            m_changed_lines.add_range(m_current_file, range, m_new_mode, m_new_id);
        }
    }
}

ChangedLines parse_diff_text(std::string_view text)
{
    DiffParser parser;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        // The newline stays with its line, as `feed` expects; a last line without one is passed as
        // it is.
        std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        parser.feed(text.substr(0, length));
        text.remove_prefix(length);
    }
    return parser.take();
}

}  // namespace gvf::discovery
