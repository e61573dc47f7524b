#pragma once
// What the working-tree mode formats: the working copies as the diff read them.
//
// The diff of the working tree names, for each file, the id of the content it compared: the
// working copy in the form Git stores it (its clean form). `check_working_copies` stores each
// candidate's working copy as such a blob (`hash_working_copies`), and the formatter is later
// given that blob by its id, so the content formatted is the content whose lines the diff
// numbered, whatever is saved meanwhile. Where the stored id is not the diff's, or there is no
// regular file to store, either the diff did not read the working copy or the file changed
// since; the user's index tells which, asked for those files alone (`IndexStates::of`):
//   - outside the sparse checkout (skip-worktree): the file is left out, as before it is read;
//   - an unresolved conflict: left out, and named on standard error unless the run is quiet
//     ("skipping NAME: unresolved merge conflict");
//   - assumed unchanged: the diff read the index entry instead, and that is the content
//     formatted; the file is named in `hidden_edits`, a working copy that is not what was
//     formatted, which the outcome reports as an unstaged change (running again would not help);
//   - anything else: the file changed after the diff read it, and the run stops before anything
//     is formatted, with the message of the last look before writing (`changed_while_formatting`).
// A file the diff gave no id (one it does not track) takes the id of its stored working copy.

#include "discovery/changed_lines.hpp"

#include <string>
#include <vector>

namespace gvf::trees {

struct WorkingCopyCheck {
    std::vector<std::string> hidden_edits;  // in `changed_lines` order
};

// Removes the files left out from `changed_lines`.
WorkingCopyCheck check_working_copies(discovery::ChangedLines& changed_lines, int verbosity);

}  // namespace gvf::trees
