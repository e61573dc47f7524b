#pragma once
// The diff of the change, read while Git writes it.
//
// `compute_diff` starts `git diff-index -p -U0` (the working tree or the index against the
// base) or `git diff-tree -p -U0` (the base against the formatted commit), with rename and
// copy detection, restricted to `files`, with Git's messages going straight to the user. Its
// object ids are in full (`--full-index`): each names the content whose lines the diff numbered,
// which is the content formatted. Colour
// is turned off: Git colours even these diffs when it believes a pager is in use (`git -p`,
// `pager.varn-format`), and the escape codes would hide every file header. `extract_lines`
// reads its output line by line and keeps only the changed ranges, never the diff text. A
// failing diff ends the run with status 2 and Git's message alone.
//
// Git pairs a moved or copied file with its source only when it sees both, and `files` can
// select the one without the other. So when the selected paths hold a new file,
// `compute_diff_and_extract_lines` reads the diff of the whole change and keeps the selected
// paths (which a name-only diff restricted to `files` gives); otherwise the diff is restricted
// to `files` itself.

#include "commands/fd.hpp"
#include "commands/process.hpp"
#include "discovery/changed_lines.hpp"
#include "discovery/comparison.hpp"

#include <string>
#include <unordered_set>
#include <vector>

namespace gvf::discovery {

commands::Process compute_diff(const Comparison& comparison, const std::vector<std::string>& files);

// With `kept_paths`, only those paths get entries.
ChangedLines extract_lines(commands::Fd& diff_output, const std::unordered_set<std::string>* kept_paths = nullptr);

ChangedLines compute_diff_and_extract_lines(const Comparison& comparison, const std::vector<std::string>& files);

// The diff of the whole change, with entries for `kept_paths` alone: their renames and copies
// are found across all of it.
ChangedLines compute_diff_and_extract_lines(const Comparison& comparison,
                                            const std::unordered_set<std::string>& kept_paths);

}  // namespace gvf::discovery
