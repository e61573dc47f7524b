#pragma once
// The changed lines of many pairs of trees, from a single diff process.
//
// `compute_branch_diffs` gives, for each request, what `compute_diff_and_extract_lines` would
// give for its old tree against its new tree with its kept paths: the diff of the whole change,
// with rename and copy detection, read for those paths alone. One
// `git diff-tree --stdin -p -U0 -M -C` is fed the pairs of trees through a temporary file, so
// that it never waits for the tool while the tool waits for it; before each pair's diff it
// prints the two trees' ids, which starts the next one. A failing diff ends the run with status 2
// and Git's message alone.
//
// The caller chooses the pairs: a branch's commits against their base, or, for a commit whose
// changed files the base all has (renames and copies matter only for a path the base lacks),
// two small trees of those files alone, so that each commit costs the diff of its own files and
// not of everything the branch changed before it.

#include "discovery/changed_lines.hpp"

#include <string>
#include <unordered_set>
#include <vector>

namespace gvf::discovery {

struct BranchDiffRequest {
    std::string old_tree;
    std::string new_tree;
    const std::unordered_set<std::string>* kept_paths;
};

std::vector<ChangedLines> compute_branch_diffs(const std::vector<BranchDiffRequest>& requests);

}  // namespace gvf::discovery
