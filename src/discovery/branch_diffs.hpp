#pragma once
// The changed lines of many commits against one base.
//
// `compute_branch_diffs` gives, for each request, what `compute_diff_and_extract_lines` would
// give for the base tree against the request's tree with its kept paths: the diff of the whole
// change, with rename and copy detection, read for those paths alone. Rename and copy detection
// matters only for a path the base does not have; a request without such a path
// (`new_paths` off) gets a diff restricted to its kept paths, taken literally, so that each
// commit costs the diff of its own files and not of everything the branch changed before it.
// The other requests share one `git diff-tree --stdin -p -U0 -M -C`, fed the pairs of trees
// through a temporary file, so that it never waits for the tool while the tool waits for it;
// before each pair's diff it prints the two trees' ids, which starts the next one. A failing diff
// ends the run with status 2 and Git's message alone.

#include "discovery/changed_lines.hpp"

#include <string>
#include <unordered_set>
#include <vector>

namespace gvf::discovery {

struct BranchDiffRequest {
    std::string tree;
    const std::unordered_set<std::string>* kept_paths;
    bool new_paths = true;  // some kept path is not in the base
};

std::vector<ChangedLines> compute_branch_diffs(const std::string& base_tree,
                                               const std::vector<BranchDiffRequest>& requests);

}  // namespace gvf::discovery
