#pragma once
// Showing the formatting as a diff or a diffstat.
//
// Git writes straight to the user's terminal or pager; its exit status (0 without
// differences, 1 with, anything else a failure of its own) becomes the run's status. Only
// modified files are shown, so files of the second commit that the formatted tree does not hold
// stay out of the two-commit diff. Neither an external diff program nor a text conversion of the
// user's settings replaces what the formatter changed.

#include "commands/process.hpp"

#include <string>

namespace gvf::outcome {

// The diff (or with `diffstat` the diffstat) command of the two trees.
commands::Command result_diff_command(const std::string& old_tree, const std::string& new_tree, bool diffstat);

int print_diff(const std::string& old_tree, const std::string& new_tree);

int print_diffstat(const std::string& old_tree, const std::string& new_tree);

}  // namespace gvf::outcome
