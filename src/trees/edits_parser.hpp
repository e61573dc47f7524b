#pragma once
// Reading the formatter's edits (see formatter_edits.hpp) from the text of the diff.
//
// The parser is fed the diff one line at a time, without the line's "\n", and hands each file
// to `visit` once the next file begins or `finish` is called, so that it holds one file's edits
// at a time. It reads what `git diff-tree -p --full-index --no-renames` with Git's default
// prefixes writes for files that both trees hold: the "diff --git" line (the name, quoted by Git
// when it must be), "old mode"/"new mode", "index OLD..NEW [MODE]", "Binary files ... differ",
// and the hunks.
//
// Of a diff without context (`-U0`), each hunk is one edit, and its body lines are only "-",
// "+" and "\ No newline at end of file". A parser `with_content` reads a diff whose context
// spans whole files instead: each run of "-" and "+" lines between context lines (" ", or an
// empty line for an empty one) is one edit, numbered as the diff without context would number
// it, and the file's formatted content (its context and "+" lines) is handed out with it. Any
// other line inside a hunk, a body shorter or longer than its header says, or a hunk before a
// file is not a diff the tool asked for: a fatal stop.

#include "trees/formatter_edits.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::trees {

class FileEditsParser {
public:
    // `formatted` is empty unless the parser keeps content; valid during the call.
    using Visit = std::function<void(const FileEdits& file, std::string_view formatted)>;

    explicit FileEditsParser(Visit visit) : m_visit(std::move(visit)) {}
    static FileEditsParser with_content(Visit visit)
    {
        FileEditsParser parser(std::move(visit));
        parser.m_keeps_content = true;
        return parser;
    }

    void feed(std::string_view line);

    // Hands out the last file; the diff must be complete.
    void finish();

private:
    // The line a "\ No newline at end of file" line would end.
    enum class LastLine { none, old_line, new_line, context };

    void end_file();
    void read_header_line(std::string_view line);
    void start_hunk(std::string_view line);
    void read_body_line(std::string_view line);
    void open_edit();
    void close_edit();
    bool in_hunk_body() const { return m_old_left > 0 || m_new_left > 0; }

    Visit m_visit;
    bool m_keeps_content = false;
    FileEdits m_file;
    std::string m_content;  // the formatted content read so far
    bool m_in_file = false;
    std::size_t m_old_left = 0;
    std::size_t m_new_left = 0;
    std::size_t m_old_line = 0;  // lines of each side read so far (with content)
    std::size_t m_new_line = 0;
    bool m_edit_open = false;
    LastLine m_last_line = LastLine::none;
};

// Every file of a whole diff text, and the formatted contents when the diff holds them; for
// tests.
struct ParsedEdits {
    std::vector<FileEdits> files;
    std::vector<std::string> contents;
};
ParsedEdits parse_file_edits_text(std::string_view text, bool with_content = false);

}  // namespace gvf::trees
