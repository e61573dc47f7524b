#pragma once
// The changed lines of many commits against one base, from a single diff process.
//
// `compute_branch_diffs` gives, for each tree of `trees`, what `compute_diff_and_extract_lines`
// would give for the base tree against it with `kept_paths[i]`: the diff of the whole change,
// with rename and copy detection, read for those paths alone. One
// `git diff-tree --stdin -p -U0 -M -C` is fed the pairs of trees through a temporary file, so
// that it never waits for the tool while the tool waits for it; before each pair's diff it
// prints the two trees' ids, which starts the next one. A failing diff ends the run with status 2
// and Git's message alone.

#include "discovery/changed_lines.hpp"

#include <string>
#include <unordered_set>
#include <vector>

namespace gvf::discovery {

std::vector<ChangedLines> compute_branch_diffs(const std::string& base_tree, const std::vector<std::string>& trees,
                                               const std::vector<std::unordered_set<std::string>>& kept_paths);

}  // namespace gvf::discovery
