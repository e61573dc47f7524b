#pragma once
// Moving HEAD to the formatted commits, the one step of the tool that writes HEAD and the index.
//
// `move_branch` updates HEAD (the branch it names, or a detached HEAD) from `old_tip` to
// `new_tip` only if it still holds `old_tip` (`git update-ref -m MESSAGE HEAD NEW OLD`), with
// `reflog_message` in the reflog; sets ORIG_HEAD to the old tip; refreshes the index's file
// times (stale ones would make Git take an unchanged file for an edited one); then brings the
// index and the working tree along with Git's two-tree update (`git read-tree -m -u OLD NEW`),
// which recreates each file it changes. If HEAD moved meanwhile, nothing is written and the run
// stops, saying the new commits are left unreferenced. If the two-tree update fails, HEAD and
// ORIG_HEAD are put back and the run stops. Interrupts are held for the whole step, so that it
// is never cut in two, and its Git commands are left to finish when the tool is killed outright
// (SIGKILL): a two-tree update under way then still brings the index and the working tree along.

#include <string>

namespace gvf::outcome {

void move_branch(const std::string& old_tip, const std::string& new_tip, const std::string& reflog_message);

}  // namespace gvf::outcome
