#pragma once
// What `--each-commit` would change, commit by commit, shown without writing anything.
//
// For each commit whose own files need formatting: a line naming it ("SHORT SUBJECT"), then the
// diff (or the diffstat) of that formatting, which Git shows as it does for two commits. On a
// terminal all of it goes through one pager, the one Git would start (`git var GIT_PAGER`,
// with Git's defaults for `less` and `lv`), and Git's diffs colour their output as they would
// for the terminal; a pager of "cat" or none, or another standard output, gets it directly.
// While the pager shows it, the tool ignores the terminal's interrupts, as Git does. Returns 1
// when any formatting was shown, or a failing diff's status.

#include "discovery/changed_lines.hpp"
#include "outcome/branch_commits.hpp"

#include <string>
#include <vector>

namespace gvf::outcome {

struct CommitPreview {
    const BranchCommit* commit;
    std::string formatted;  // a tree of the commit's formatted files
    const discovery::ChangedLines* candidates = nullptr;  // the commit's, with their ranges
};

int show_commit_previews(const std::vector<CommitPreview>& previews, bool diffstat);

}  // namespace gvf::outcome
