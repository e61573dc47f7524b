#pragma once
// `--each-commit`: formatting every commit of the branch since it left a commit, on the lines
// each one changed, and moving HEAD to the formatted commits.
//
// The commit word UPSTREAM (or a range A..HEAD; without either the configured default commit,
// else the branch's upstream) fixes BASE, the merge base of UPSTREAM and HEAD. For each commit X
// of BASE..HEAD, oldest first, a formatted commit X' is made (see branch_formatting.hpp) whose
// parent is the formatted commit of X's parent, or BASE; the first commits that the formatting
// leaves alone are kept as they are. When nothing changes, the run says "no commit needs
// formatting" and ends with status 0. Otherwise HEAD is moved to the last new commit (see
// branch_move.hpp), the changed commits are listed, and the run ends with status 1.
//
// Before anything is made, the run stops, writing nothing, on an unborn branch, while an
// operation such as a rebase waits to be concluded, on a merge commit in the range, and with
// staged or unstaged changes. With `--diff` or `--diffstat` nothing is written: each commit
// whose own files need formatting is named ("SHORT SUBJECT") and that formatting shown.

#include "frontend/config.hpp"
#include "frontend/options.hpp"

#include <string>
#include <vector>

namespace gvf::frontend {

struct EachCommitRun {
    const Options& options;
    const ConfigMap& config;
    const std::vector<std::string>& dash_dash;  // the words from "--" on
    std::string binary;                         // the formatter, its path made absolute
};

int format_each_commit(const EachCommitRun& run);

}  // namespace gvf::frontend
