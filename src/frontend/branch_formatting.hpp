#pragma once
// Formatting the commits of a branch, one after the other, each on the lines it changed since
// the base.
//
// `format_commit` is given each commit X of BASE..HEAD in order, oldest first, with the files
// X changed against its parent (`touched`). It formats those files on their lines that differ
// between the base and X, as `--diff BASE X` would: the diff of the base and X (renames and
// copies found across all of it), the same candidate selection, the same formatting run and,
// with `confine`, the same confining step. A
// file X did not change keeps what the formatting of an earlier commit gave it, so each
// formatted commit differs from the formatted commit before it only in the files X changed, and
// no file is formatted twice for the same content. The formatted tree is X's whole tree with
// the formatted files in place. Runs at the top level.

#include "discovery/formatter.hpp"
#include "outcome/branch_commits.hpp"
#include "trees/overlaid_tree.hpp"

#include <string>
#include <unordered_set>

namespace gvf::frontend {

struct BranchFormattingSettings {
    discovery::Formatter formatter;
    std::string extensions;
    int jobs = 1;
    bool trust_file_modes = true;
    int verbosity = 0;
    bool has_working_tree = true;  // false in a bare repository: no ignore list
    bool confine = false;          // only the edits that touch the changed lines are kept
};

struct CommitFormatting {
    std::string tree;          // the formatted commit's; X's own when the formatting changes nothing
    std::string own_changes;   // a tree of the files of X the formatter changed; empty when none
};

class BranchFormatter {
public:
    BranchFormatter(std::string base, BranchFormattingSettings settings);

    CommitFormatting format_commit(const outcome::BranchCommit& commit, const std::unordered_set<std::string>& touched);

private:
    std::string m_base;
    BranchFormattingSettings m_settings;
    // The files whose formatted content differs from the last commit's own, with that content.
    trees::TreeEntries m_formatted;
};

}  // namespace gvf::frontend
