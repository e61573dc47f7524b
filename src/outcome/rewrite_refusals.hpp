#pragma once
// What stops the tool from moving HEAD to formatted commits, checked before anything is made.
//
// `refuse_operation_in_progress` stops the run while a rebase, an am session, a merge, a
// cherry-pick or a revert waits to be concluded (Git keeps its state for them in the
// repository directory), saying how to go on. `refuse_uncommitted_changes` stops it while the
// index differs from HEAD or the working tree from the index, listing each file as the
// unstaged-changes report does ("STATUS\tNAME"); a file Git lists only for its stale file times
// is checked by content and does not count. Submodules do not count, as for Git's own rebase:
// the two-tree update never touches them. Neither check writes anything.
//
// Git's own look at the working tree skips the files whose index entries are marked
// assume-unchanged or skip-worktree. `refuse_hidden_changes(old_tip, new_tip)`, once the new
// commits are made, looks at those of the files that moving from OLD to NEW changes: one whose
// working copy differs from its entry (or, assumed unchanged, is missing) stops the run in the
// same way, with a hint on why Git's status does not show it. The other such files stay as they
// are, as a checkout leaves them.

#include <string>

namespace gvf::outcome {

void refuse_operation_in_progress();

void refuse_uncommitted_changes();

void refuse_hidden_changes(const std::string& old_tip, const std::string& new_tip);

}  // namespace gvf::outcome
