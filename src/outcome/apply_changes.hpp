#pragma once
// Writing the formatted files into the working tree.
//
// The files the formatting changed are written all at once through `PendingWrites` (each file
// either its old or its new content, none replaced until all are written), or, with `patch`,
// picked hunk by hunk by the user (`git restore --patch` from the formatted tree, with a
// temporary index holding the unformatted one). The user's index is never written, and a file
// outside the sparse checkout is never written (it is named on standard error instead).
//
// Unless `force` is set, a changed file with unstaged changes stops the run before anything is
// touched; with `merge` its working copy gets the formatting by a three-way merge instead (see
// merge_formatting.hpp). Right before the files are replaced, each must still hold what the run
// read (the content that was formatted, or what the unstaged-changes check saw): a file saved
// meanwhile stops the run with nothing replaced.

#include "discovery/comparison.hpp"
#include "outcome/changed_files.hpp"

#include <string>
#include <unordered_set>
#include <vector>

namespace gvf::outcome {

struct ApplyRequest {
    discovery::Side side = discovery::Side::working_tree;
    bool force = false;
    bool patch = false;
    bool merge = false;
    bool trust_file_modes = true;  // core.fileMode: else a written file keeps its permission bits
    int verbosity = 0;
    // Files Git does not track (the working-tree side only): wholly unstaged, since no staged
    // content stands behind them. Named relative to the top level.
    const std::unordered_set<std::string>* untracked = nullptr;
    // Working copies that are not the content formatted although the diff took them to be (they
    // are marked assumed unchanged): unstaged changes, whatever `git diff-files` says.
    std::vector<std::string> hidden_edits = {};
};

// Writes (or offers) the formatted files and reports them: "changed files:" and one line a file,
// in Git's order, on standard output when the verbosity is 0 or more and `patch` is not set, or
// when it is 1 or more. The report of files written is out, and flushed, before an interrupt
// that came meanwhile is let in. Returns the run's exit status: 1 when files were written; with
// `patch`, 0 when the hunks chosen (none, say) changed no working copy, and then no report.
int apply_changes(const std::string& old_tree, const std::string& new_tree, const ApplyRequest& request);

}  // namespace gvf::outcome
