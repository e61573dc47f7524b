#pragma once
// Reading the formatter's edits (see formatter_edits.hpp) from the text of the diff.
//
// The parser is fed the diff one line at a time, without the line's "\n", and hands each file
// to `visit` once the next file begins or `finish` is called, so that it holds one file's edits
// at a time. It reads what `git diff-tree -p -U0 --full-index --no-renames` with Git's default
// prefixes writes for files that both trees hold: the "diff --git" line (the name, quoted by Git
// when it must be), "old mode"/"new mode", "index OLD..NEW [MODE]", "Binary files ... differ",
// and the hunks, whose body lines are only "-", "+" and "\ No newline at end of file". Any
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
    using Visit = std::function<void(const FileEdits&)>;

    explicit FileEditsParser(Visit visit) : m_visit(std::move(visit)) {}

    void feed(std::string_view line);

    // Hands out the last file; the diff must be complete.
    void finish();

private:
    void end_file();
    void read_header_line(std::string_view line);
    void start_hunk(std::string_view line);
    void read_body_line(std::string_view line);
    bool in_hunk_body() const { return m_old_left > 0 || m_new_left > 0; }

    Visit m_visit;
    FileEdits m_file;
    bool m_in_file = false;
    std::size_t m_old_left = 0;
    std::size_t m_new_left = 0;
    std::string* m_last_line = nullptr;  // the body line a "\ No newline" line would end
};

// Every file of a whole diff text; for tests.
std::vector<FileEdits> parse_file_edits_text(std::string_view text);

}  // namespace gvf::trees
