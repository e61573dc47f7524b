#pragma once
// The formatter's edits: the hunks of one zero-context diff between the unformatted and the
// formatted tree of a run.
//
// The diff's options are fixed by the tool (no context lines, one algorithm, no renames, no
// colour, no external diff or text conversion, every file read as text, full ids, Git's
// default prefixes), so the user's diff configuration and attributes never change which
// edits there are. Each file's edits are handed
// to the caller as the diff streams, one file at a time, so that a run of a hundred thousand
// files holds one file's edits at once.
//
// Lines are byte text with their own line end ("\n", or "\r\n" kept as it is); a file's last
// line keeps no line end when the file has none ("\ No newline at end of file").

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::trees {

// One hunk. Line numbers count from 1. A pure insertion replaces no old line: `old_count` is 0
// and `old_start` is the line after which the new lines go (0: at the top). A pure deletion has
// `new_count` 0 and `new_start` the line of the formatted content after which the old lines were.
struct Edit {
    std::size_t old_start = 0;
    std::size_t old_count = 0;
    std::size_t new_start = 0;
    std::size_t new_count = 0;
    std::vector<std::string> old_lines;  // `old_count` of them
    std::vector<std::string> new_lines;  // `new_count` of them
};

// The edits of one file that the formatting changed; `name` is its path from the top level.
struct FileEdits {
    std::string name;
    std::string mode;      // the formatted entry's, as Git prints it ("100644")
    std::string old_blob;  // the unformatted content's id (empty when only the mode changed)
    std::string new_blob;  // the formatted content's id (empty when only the mode changed)
    bool binary = false;   // Git found no text lines to compare; `edits` is empty (the
                           // tool's own diff reads every file as text)
    std::vector<Edit> edits;
};

// Runs the diff of `old_tree` and `new_tree` (as the current directory's repository holds them)
// and calls `visit` for each file that both hold and that differs, in Git's order (sorted by
// name), while the diff streams. A failure of the diff is a fatal stop; so is a stop thrown by
// `visit`, which ends the diff on the way out.
void for_each_file_edits(const std::string& old_tree, const std::string& new_tree,
                         const std::function<void(const FileEdits&)>& visit);

// The same edits from one diff whose context spans every file whole, so that `visit` also gets
// each file's formatted content (valid during the call; empty when only the mode changed). It
// costs the transfer of every changed file's content instead of its edits alone, but no read of
// any blob of its own.
void for_each_file_edits_with_content(
    const std::string& old_tree, const std::string& new_tree,
    const std::function<void(const FileEdits&, std::string_view formatted)>& visit);

}  // namespace gvf::trees
