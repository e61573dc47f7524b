#pragma once
// Files Git does not track, as changed files of the working-tree mode.
//
// An untracked file has no diff: every line of it counts as changed. With `--untracked` every
// untracked file that Git does not ignore, under the file words (or anywhere without them), is
// such a file; without it only those the file words name exactly, a directory or a pattern
// naming none. They are listed by one `git ls-files --others --exclude-standard` in the
// directory the user started in, named relative to the top level as the diff names files; the
// user's index is never touched.
//
// `add_untracked_files` then gives each an entry in the changed lines, so that the candidate
// selection treats it as any other changed file: a file with an allowed extension gets one range
// over all its lines (its content read once, to count them; an empty file has none and stays
// out), with the mode the file system gives it; a symbolic link gets the link's mode, any other
// file a range of its own line 1, for the selection to drop them. An entry made here has no blob
// id from a diff: like every file of the working-tree mode it is read from the working tree, and
// since no staged content stands behind it, the outcome counts it as wholly unstaged.
//
// In the other modes an untracked file is no part of the change: `untracked_words` picks the
// file words that name one, for the run to say so.

#include "discovery/changed_lines.hpp"

#include <string>
#include <vector>

namespace gvf::discovery {

// The untracked files that become changed files, relative to the top level: with `all` every one
// under `words` (as pathspecs), else those that `words` name exactly. No Git command runs when
// neither applies.
std::vector<std::string> find_untracked_files(const std::vector<std::string>& words, bool all);

// The words, as given, that name an untracked file exactly.
std::vector<std::string> untracked_words(const std::vector<std::string>& words);

// In the top level: an entry for each of `names` that the changed lines do not hold yet, as said
// above; `extensions` is the option as given.
void add_untracked_files(ChangedLines& changed_lines, const std::vector<std::string>& names,
                         const std::string& extensions);

// The number of lines of `content` as the diff counts them: a last line without its end counts.
std::int64_t count_lines(std::string_view content);

}  // namespace gvf::discovery
