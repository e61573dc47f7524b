#pragma once
// Reading changed line ranges from a unified diff without context lines.
//
// The parser is fed one line at a time (its terminator included) and keeps only the current
// file name and what is left of the current hunk's body. A "+++ " line names the file (a path in
// Git's C-style quotes is unquoted; the prefix up to the first "/" is dropped, trailing CR, LF and
// TAB removed); a hunk header "@@ -old +start[,count]" adds the range (start, count) of the new
// side, a count of 0 counting as 1, and a start of 0 adding nothing. Lines inside a hunk's body
// are content, even an added line that itself begins with "++ ".
//
// Between a "diff --git" line and its hunks, the extended header gives the new side's mode
// ("new file mode M", "new mode M", or "index A..B M" when both sides share it) and its object
// id (B, in full with `--full-index`), which the file's entry keeps; "* Unmerged path NAME" (the index compared with a commit during a conflict) is
// recorded as unmerged. An added line that looks like a conflict marker is noted (see
// `ChangedLines::conflict_marker_seen`). Renames and copies need nothing of their own: the "+++ " line names the
// new path and the hunks hold only the edited lines.

#include "discovery/changed_lines.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace gvf::discovery {

// A hunk header "@@ -OLD_START[,OLD_COUNT] +NEW_START[,NEW_COUNT] @@...", counts as written (a
// count left out is 1, and 0 stays 0); nothing for any other line.
struct HunkHeader {
    std::int64_t old_start;
    std::int64_t old_count;
    std::int64_t new_start;
    std::int64_t new_count;
};
std::optional<HunkHeader> parse_hunk_header(std::string_view line);

class DiffParser {
public:
    // With `kept_paths`, only those paths get entries (or are recorded as unmerged); the set
    // must outlive the parser.
    explicit DiffParser(const std::unordered_set<std::string>* kept_paths = nullptr) : m_kept_paths(kept_paths) {}

    void feed(std::string_view line);
    ChangedLines take() { return std::move(m_changed_lines); }

private:
    bool consume_body_line(std::string_view line);
    void read_extended_header(std::string_view line);

    bool is_kept(const std::string& path) const { return m_kept_paths == nullptr || m_kept_paths->count(path) != 0; }

    const std::unordered_set<std::string>* m_kept_paths;
    ChangedLines m_changed_lines;
    std::string m_current_file;
    std::int64_t m_old_left = 0;
    std::int64_t m_new_left = 0;
    std::uint32_t m_new_mode = 0;  // of the current file's new side; 0 until the header gives it
    std::string m_new_id;          // the same for its object id, from the "index" line
};

// Whether an added line (without its "+") looks like a conflict marker that a merge leaves.
bool looks_like_conflict_marker(std::string_view line);

// Parses a whole diff text; for tests and small inputs.
ChangedLines parse_diff_text(std::string_view text);

}  // namespace gvf::discovery
