/*
 * Turns the lines of a diff into one `FileEdits` a file. `feed` sends a line to the hunk body
 * while `m_old_left` or `m_new_left` is above 0 and to the header reader otherwise, so the counts,
 * not the look of a line, decide: a removed line "-- x" arrives as "--- x" and is still content.
 * Edits collect in `m_file` and are visited when the next file header or `finish` ends the file,
 * which makes the final `finish` necessary.
 */
#include "trees/edits_parser.hpp"

#include "commands/fatal.hpp"
#include "discovery/diff_parser.hpp"
#include "discovery/quoted_path.hpp"

namespace gvf::trees {

namespace {

[[noreturn]] void unexpected(std::string_view what)
{
    commands::die("cannot read the diff of the formatted files: " + std::string(what));
}

// The name of a "diff --git a/NAME b/NAME" line (its "diff --git " removed). Without renames both
// sides carry the same name, each quoted by Git when it must be; unquoted, the name is the part
// that makes the two halves equal, however many spaces it holds.
std::string name_of_diff_line(std::string_view sides)
{
    if (!sides.empty() && sides.front() == '"') {
        std::optional<std::string> quoted = discovery::unquote_c_style(sides);
        if (!quoted || quoted->compare(0, 2, "a/") != 0) {
            unexpected("a file header without the name's prefix");
        }
        return quoted->substr(2);
    }
    // The length follows from the total: "a/x y b/x y" has 11 characters, so the name has (11 - 5)
    // / 2 = 3, "x y", and its second copy starts at 8. A total of 12 also gives 3, but 2 * 3 + 5
    // is not 12, so it is rejected.
    constexpr std::size_t k_prefixes = 5;  // "a/", " b/"
    std::size_t length = sides.size() >= k_prefixes ? (sides.size() - k_prefixes) / 2 : 0;
    std::string_view name = sides.substr(2, length);
    if (sides.size() < k_prefixes || sides.size() != 2 * length + k_prefixes || sides.substr(0, 2) != "a/" ||
        sides.substr(2 + length, 3) != " b/" || sides.substr(k_prefixes + length) != name) {
        unexpected("a file header with two names");
    }
    return std::string(name);
}

}  // namespace

void FileEditsParser::end_file()
{
    if (!m_in_file) {
        return;
    }
    if (in_hunk_body()) {
        unexpected("a hunk of " + m_file.name + " ends early");
    }
    // The last edit gets its counts and final numbers only here, so this must come before the
    // visit.
    close_edit();
    m_visit(m_file, m_content);
    m_in_file = false;
    m_last_line = LastLine::none;
}

void FileEditsParser::read_header_line(std::string_view line)
{
    if (line.starts_with("diff --git ")) {
        // The previous file is handed out before `m_file` and `m_content` are cleared for the new
        // one.
        end_file();
        m_file = FileEdits{};
        m_content.clear();
        m_file.name = name_of_diff_line(line.substr(11));
        m_in_file = true;
        return;
    }
    if (!m_in_file) {
        unexpected("a line before the first file");
    }
    if (line.starts_with("new mode ")) {
        m_file.mode = std::string(line.substr(9));
    } else if (line.starts_with("index ")) {
        // "index OLD..NEW" and, when the mode is the same on both sides, " MODE".
        std::string_view rest = line.substr(6);
        // For "12..34 100644", `dots` is 2 and `space` is 6, so the new id is the 6 - 2 - 2 = 2
        // characters after the dots. Without a space the id runs to the end, and a mode taken from
        // a "new mode" line stays.
        std::size_t dots = rest.find("..");
        std::size_t space = rest.find(' ');
        if (dots == std::string_view::npos || (space != std::string_view::npos && space < dots)) {
            unexpected("an index line of " + m_file.name + " without two ids");
        }
        m_file.old_blob = std::string(rest.substr(0, dots));
        m_file.new_blob = std::string(rest.substr(dots + 2, space == std::string_view::npos ? space : space - dots - 2));
        if (space != std::string_view::npos) {
            m_file.mode = std::string(rest.substr(space + 1));
        }
    } else if (line.starts_with("Binary files ")) {
        m_file.binary = true;
    } else if (line.starts_with("@@ ")) {
        start_hunk(line);
    }
    // "old mode", "--- a/NAME" and "+++ b/NAME" tell nothing more.
}

void FileEditsParser::start_hunk(std::string_view line)
{
    std::optional<discovery::HunkHeader> header = discovery::parse_hunk_header(line);
    if (!header || header->old_start < 0 || header->old_count < 0 || header->new_start < 0 || header->new_count < 0) {
        unexpected("a hunk header of " + m_file.name);
    }
    close_edit();
    auto old_start = static_cast<std::size_t>(header->old_start);
    auto new_start = static_cast<std::size_t>(header->new_start);
    m_old_left = static_cast<std::size_t>(header->old_count);
    m_new_left = static_cast<std::size_t>(header->new_count);
    m_last_line = LastLine::none;
    // The counters hold the lines that precede the hunk on each side: "@@ -1,5 +1,6 @@" sets both
    // to 0, and so does "@@ -0,0 +1,3 @@". The edits themselves are opened later, by the body
    // lines.
    if (m_keeps_content) {
        // A side without lines in the hunk is numbered by the line before it.
        m_old_line = m_old_left > 0 ? old_start - 1 : old_start;
        m_new_line = m_new_left > 0 ? new_start - 1 : new_start;
        return;
    }
    // Here the hunk is the edit and its header numbers are final. `m_edit_open` stays false, so
    // `close_edit` does not renumber it.
    Edit edit;
    edit.old_start = old_start;
    edit.old_count = m_old_left;
    edit.new_start = new_start;
    edit.new_count = m_new_left;
    m_file.edits.push_back(std::move(edit));
}

void FileEditsParser::open_edit()
{
    // Called for each "-" and "+" line, but only the first of a run opens an edit. It must run
    // before the counters move, since the starts stored here are the numbers of lines before the
    // edit. Without content the edit pushed by `start_hunk` is used.
    if (m_keeps_content && !m_edit_open) {
        Edit edit;
        edit.old_start = m_old_line;
        edit.new_start = m_new_line;
        m_file.edits.push_back(std::move(edit));
        m_edit_open = true;
    }
}

void FileEditsParser::close_edit()
{
    if (!m_edit_open) {
        return;
    }
    // Numbered as a hunk without context: a side without lines by the line before the edit.
    Edit& edit = m_file.edits.back();
    // After 4 common lines, an edit that removes one line and adds none goes from starts 4 and 4
    // to old start 5, count 1, and new start 4, count 0.
    edit.old_count = edit.old_lines.size();
    edit.new_count = edit.new_lines.size();
    edit.old_start += edit.old_count > 0 ? 1 : 0;
    edit.new_start += edit.new_count > 0 ? 1 : 0;
    m_edit_open = false;
}

void FileEditsParser::read_body_line(std::string_view line)
{
    char kind = line.empty() ? ' ' : line.front();
    std::string_view text = line.empty() ? line : line.substr(1);
    if (kind == '-' && m_old_left > 0) {
        open_edit();
        --m_old_left;
        ++m_old_line;
        m_file.edits.back().old_lines.emplace_back(text).push_back('\n');
        m_last_line = LastLine::old_line;
    } else if (kind == '+' && m_new_left > 0) {
        open_edit();
        --m_new_left;
        ++m_new_line;
        m_file.edits.back().new_lines.emplace_back(text).push_back('\n');
        if (m_keeps_content) {
            m_content.append(text).push_back('\n');
        }
        m_last_line = LastLine::new_line;
    } else if (kind == ' ' && m_keeps_content && m_old_left > 0 && m_new_left > 0) {
        // Git writes an empty context line as an empty line when diff.suppressBlankEmpty is set.
        --m_old_left;
        --m_new_left;
        ++m_old_line;
        ++m_new_line;
        // A context line ends the run, so the next changed line opens a new edit. Its text goes
        // into the content but into no edit.
        close_edit();
        m_content.append(text).push_back('\n');
        m_last_line = LastLine::context;
    } else {
        unexpected("a hunk of " + m_file.name + " holds other lines than its header says");
    }
}

void FileEditsParser::feed(std::string_view line)
{
    // Tested before the counts, because this line is not counted: it may follow the last line of a
    // hunk, when both are 0, or stand between "-a" and "+a", which gives the old line "a" and the
    // new line "a\n".
    if (line.starts_with("\\")) {
        // "\ No newline at end of file": the line before it ends the file without a line end.
        switch (m_last_line) {
        case LastLine::none:
            unexpected("a missing line end that ends no line");
        case LastLine::old_line:
            m_file.edits.back().old_lines.back().pop_back();
            break;
        case LastLine::new_line:
            // An added line was stored in the edit and, when content is kept, there too, so both
            // copies lose their line end.
            m_file.edits.back().new_lines.back().pop_back();
            [[fallthrough]];
        case LastLine::context:
            if (m_keeps_content) {
                m_content.pop_back();
            }
            break;
        }
        // A second such line in a row now finds no line to end and is fatal.
        m_last_line = LastLine::none;
        return;
    }
    if (m_in_file && in_hunk_body()) {
        read_body_line(line);
        return;
    }
    read_header_line(line);
}

void FileEditsParser::finish()
{
    end_file();
}

ParsedEdits parse_file_edits_text(std::string_view text, bool with_content)
{
    ParsedEdits parsed;
    auto keep = [&](const FileEdits& file, std::string_view formatted) {
        // Both lists grow together, so `contents[i]` belongs to `files[i]`. They are copies, as
        // the parser reuses its own buffers for the next file.
        parsed.files.push_back(file);
        parsed.contents.emplace_back(formatted);
    };
    FileEditsParser parser = with_content ? FileEditsParser::with_content(keep) : FileEditsParser(keep);
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        parser.feed(text.substr(0, end));
        // A last line without "\n" is fed as well, and then the text is empty.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    parser.finish();
    return parsed;
}

}  // namespace gvf::trees
