#pragma once
// Choosing the files to format from the changed files.
//
// `cd_to_toplevel` moves the run to the top level of the working tree, where every path is
// relative to the top level, as the diff wrote them; the selection runs there. A bare
// repository has only commits to format: the run moves to the repository directory, and the
// formatter is run from there. In
// this order the selection
// removes
//   - submodules (mode 160000 on the side being formatted), whatever their name;
//   - the files whose extension is not allowed;
//   - symbolic links, as the side being formatted has them: the mode the diff gives the new side
//     (the staged entry, the commit's tree entry), and in the working tree also the file system;
//   - in the working tree, unmerged files (and files outside the sparse checkout), when a
//     conflict may be left: an operation that stops on conflicts is under way, or a changed line
//     looks like a conflict marker; otherwise the index is not read here at all (the working
//     copies' check finds what the diff did not read: trees/working_copy_check.hpp);
//   - the files the formatter's own ignore rules exclude (`binary -list-ignored NAME...`), which
//     it finds only in a checkout: without a working tree no file is ignored;
// then writes the verbose report. Each unresolved conflict with an allowed extension is named on
// standard error ("skipping NAME: unresolved merge conflict") unless the run is quiet; the
// staged diff reports those files as unmerged instead of giving them ranges.

#include "discovery/changed_lines.hpp"
#include "discovery/comparison.hpp"
#include "discovery/formatter.hpp"

#include <string>

namespace gvf::discovery {

// Returns whether there is a working tree (see `commands::find_run_directory`).
bool cd_to_toplevel();

struct Selection {
    Side side = Side::working_tree;
    std::string extensions;  // the option as given
    std::string binary;
    int verbosity = 0;
    bool has_working_tree = true;
    // The formatter's ignore list already asked for these names (and perhaps more), when a run
    // selects from many changes; nothing: the selection asks it.
    const IgnoreList* ignore_list = nullptr;
};

// The whole selection with its report; returns false when no file is left (after writing
// "no modified files to format" at verbosity 0 or more).
bool select_candidates(ChangedLines& changed_lines, const Selection& selection);

}  // namespace gvf::discovery
