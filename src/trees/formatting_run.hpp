#pragma once
// The unformatted and the formatted tree of a run.
//
// `old_tree` is the unformatted state: the candidates' working-tree or staged content as a
// tree, or, when a commit is formatted, the commit word itself. `new_tree` holds, for every
// candidate and nothing else, the formatter's output over its changed lines, with the file's
// mode on the side being formatted. The current directory is the top level.

#include "discovery/changed_lines.hpp"
#include "discovery/comparison.hpp"
#include "discovery/formatter.hpp"

#include <optional>
#include <string>

namespace gvf::trees {

struct FormattingRequest {
    discovery::Comparison comparison;
    discovery::Formatter formatter;
    int jobs = 1;                  // files formatted at the same time
    bool trust_file_modes = true;  // core.fileMode: the file system's executable bits count
    int verbosity = 0;
};

struct FormattedTrees {
    std::string old_tree;
    std::string new_tree;
};

// Both trees, with the verbose tree lines; nothing (after "varn-format did not modify any files"
// at verbosity 0 or more) when the two are the same. Without `trust_file_modes` the working-tree
// modes are those Git recorded in the unformatted tree, not the file system's.
std::optional<FormattedTrees> build_formatted_trees(const discovery::ChangedLines& changed_lines,
                                                    const FormattingRequest& request);

}  // namespace gvf::trees
