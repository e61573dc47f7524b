#pragma once
// Writing the formatted files into the working tree.
//
// The files the formatting changed are written from a temporary index holding `new_tree`, or
// with `patch_mode` picked hunk by hunk by the user from a temporary index holding `old_tree`.
// The user's index is never written. Unless `force` is set, a changed file with unstaged
// changes stops the run before anything is touched.

#include <string>
#include <vector>

namespace gvf::outcome {

std::vector<std::string> apply_changes(const std::string& old_tree, const std::string& new_tree, bool force,
                                       bool patch_mode);

}  // namespace gvf::outcome
