#pragma once
// The files whose working copy holds changes that are not staged.
//
// `git diff-files -z` compares the user's index with the working tree by the index's stat data,
// so a file merely touched, or a repository copied elsewhere, looks changed although its content
// is not. Each file it names as modified is therefore checked by content: the working copy's id
// (hashed as `git add` would, nothing written) against the index entry's. The user's index is
// never refreshed or written.

#include "outcome/working_files.hpp"

#include <string>
#include <vector>

namespace gvf::outcome {

struct UnstagedChange {
    std::string status;  // Git's letter: "M", "D", "T", ...
    std::string name;
};

// The unstaged changes of the `count` files whose names `name_at` gives.
std::vector<UnstagedChange> find_unstaged_changes(std::size_t count, const NameAt& name_at);

// Writes the report of unstaged changes to standard error: the header, one "STATUS\tNAME" line
// each (names quoted as Git lists them), and how to go on: `--merge`, and when the staged content
// is formatted, what `--force` would throw away.
void report_unstaged_changes(const std::vector<UnstagedChange>& changes, bool staged_side);

}  // namespace gvf::outcome
