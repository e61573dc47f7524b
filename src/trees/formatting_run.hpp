#pragma once
// The unformatted and the formatted tree of a run.
//
// `old_tree` is the unformatted state: a tree of the candidates as the diff read them (each
// with the mode and object id the diff gave it), or, when a commit is formatted, the commit word
// itself. `new_tree` holds, for every candidate and nothing else, the formatter's output over
// its changed lines, with the same mode. In the working-tree mode the working copies are stored
// first and checked against the diff (see working_copy_check.hpp). Both trees are made by one
// `git mktree --batch` (tree_maker.hpp), without any index; when the formatter changed nothing
// no tree is made at all, unless the tree lines are asked for. The current directory is the top
// level.

#include "discovery/changed_lines.hpp"
#include "discovery/comparison.hpp"
#include "discovery/formatter.hpp"

#include <optional>
#include <string>
#include <vector>

namespace gvf::trees {

struct FormattingRequest {
    discovery::Comparison comparison;
    discovery::Formatter formatter;
    int jobs = 1;  // files formatted at the same time
    int verbosity = 0;
};

struct FormattedTrees {
    std::string old_tree;
    std::string new_tree;
    // Working copies that are not the content formatted, although the diff took them to be
    // (marked assumed unchanged in the user's index), in file order.
    std::vector<std::string> hidden_edits = {};
};

// Both trees, with the verbose tree lines; nothing (after "varn-format did not modify any files"
// at verbosity 0 or more, or "no modified files to format" when the working-tree check left no
// file) when there is nothing to show or write. Files the working-tree check leaves out are
// removed from `changed_lines`.
std::optional<FormattedTrees> build_formatted_trees(discovery::ChangedLines& changed_lines,
                                                    const FormattingRequest& request);

}  // namespace gvf::trees
