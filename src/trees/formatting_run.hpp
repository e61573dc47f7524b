#pragma once
// The unformatted and the formatted tree of a run.
//
// `old_tree` is the unformatted state: the candidates' working-tree or staged content as a
// tree, or in the two-commit mode the second commit word itself. `new_tree` holds, for every
// candidate and nothing else, the formatter's output over its changed lines, with the file's
// mode in the state being formatted. The current directory is the top level.

#include "commands/environment.hpp"
#include "discovery/changed_lines.hpp"
#include "trees/file_modes.hpp"
#include "trees/staged_entries.hpp"

#include <optional>
#include <string>

namespace gvf::trees {

// `revision`: absent for the working tree, empty for the index, else the second commit word.
// `user_env` is the environment from before any temporary index, given only in the staged mode;
// `staged` holds the user's index entries in that mode. The modes come from `modes`. Up to
// `jobs` files are formatted at once.
std::string run_varn_format_and_save_to_tree(const discovery::ChangedLines& changed_lines,
                                             const std::optional<std::string>& revision, const std::string& binary,
                                             const std::optional<std::string>& style, const FileModes& modes,
                                             const commands::Environment* user_env, int jobs, int verbosity);

struct FormattedTrees {
    std::string old_tree;
    std::string new_tree;
};

// Both trees by mode, with the verbose tree lines; nothing (after "varn-format did not modify
// any files" at verbosity 0 or more) when the two are the same. Without `trust_file_modes`
// (core.fileMode off) the working-tree modes are those Git recorded in the unformatted tree, not
// the file system's.
std::optional<FormattedTrees> build_formatted_trees(const discovery::ChangedLines& changed_lines,
                                                    const std::vector<std::string>& commits, bool staged,
                                                    const std::string& binary,
                                                    const std::optional<std::string>& style, int jobs,
                                                    bool trust_file_modes, int verbosity);

}  // namespace gvf::trees
