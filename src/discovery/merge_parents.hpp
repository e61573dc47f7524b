#pragma once
// The lines of a commit that concludes a merge.
//
// While a merge is being concluded (MERGE_HEAD in the repository directory, one id a line for
// each other branch), the next commit has those heads as parents beside HEAD. Its staged change
// against HEAD holds every line the other branches brought in, which are not the committer's to
// format; the committer's own lines (conflict resolutions and new edits) are those that differ
// from every parent: the lines a combined diff shows. `keep_lines_changed_from` keeps, of the
// changed lines against HEAD, those that the change against another parent also holds; both
// have the index as their new side, so their line numbers agree.

#include "discovery/changed_lines.hpp"

#include <span>
#include <string>
#include <vector>

namespace gvf::discovery {

// The ids in `git_dir`/MERGE_HEAD; none when no merge is being concluded.
std::vector<std::string> read_merge_heads(const std::string& git_dir);

// The lines that both range lists hold, in ascending order.
std::vector<Range> intersect_ranges(std::span<const Range> one, std::span<const Range> other);

// The files of `lines`, in their order, with only the lines that `other` holds too; a file left
// without lines is dropped. Unmerged paths stay those of `lines`.
ChangedLines keep_lines_changed_from(const ChangedLines& lines, const ChangedLines& other);

}  // namespace gvf::discovery
