#pragma once
// Reading changed line ranges from a unified diff without context lines.
//
// The parser is fed one line at a time (its terminator included) and keeps only the current
// file name and what is left of the current hunk's body. A "+++ " line names the file (a path in
// Git's C-style quotes is unquoted; the prefix up to the first "/" is dropped, trailing CR, LF and
// TAB removed); a hunk header "@@ -old +start[,count]" adds the range (start, count) of the new
// side, a count of 0 counting as 1, and a start of 0 adding nothing. Lines inside a hunk's body
// are content, even an added line that itself begins with "++ ".

#include "discovery/changed_lines.hpp"

#include <string>
#include <string_view>

namespace gvf::discovery {

class DiffParser {
public:
    void feed(std::string_view line);
    ChangedLines take() { return std::move(m_changed_lines); }

private:
    bool consume_body_line(std::string_view line);

    ChangedLines m_changed_lines;
    std::string m_current_file;
    std::int64_t m_old_left = 0;
    std::int64_t m_new_left = 0;
};

// Parses a whole diff text; for tests and small inputs.
ChangedLines parse_diff_text(std::string_view text);

}  // namespace gvf::discovery
