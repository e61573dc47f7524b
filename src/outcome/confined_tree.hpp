#pragma once
// The formatting confined to the changed lines: the tree the rest of a run with `--confine`
// shows or applies in place of the formatted tree.
//
// `confine_formatting` reads the formatter's edits of the whole run, with each file's formatted
// content, from one diff of the two trees (trees/formatter_edits.hpp), decides for each file
// which edits touch its changed lines (confinement.hpp), and makes a third tree from the
// formatted one: a file whose edits are all kept stays as it is there; a file whose edits are
// all left out gets its unformatted blob back; only a file with some of each gets a new blob,
// its formatted content with the left-out edits undone, stored through one
// `git hash-object --stdin-paths` for the run while the diff goes on. The file's mode is the
// formatted tree's. When no file needs another entry, the third tree is the formatted one and
// no tree is written. The changed lines must be those the formatting run was given; the
// current directory is the top level.
//
// At verbosity 1 or more each file the formatter edited gets a line saying how many of its
// edits were left out (or that all were kept because one outside the changed lines changes more
// than blanks), and the third tree's id follows the two trees' lines. When no edit is kept, it
// says "varn-format did not modify any files" (at verbosity 0 or more) and gives nothing: the
// run ends as one whose formatting changed nothing.

#include "discovery/changed_lines.hpp"
#include "trees/formatting_run.hpp"

#include <optional>
#include <string>

namespace gvf::outcome {

std::optional<std::string> confine_formatting(const discovery::ChangedLines& changed_lines,
                                              const trees::FormattedTrees& trees, int verbosity);

}  // namespace gvf::outcome
