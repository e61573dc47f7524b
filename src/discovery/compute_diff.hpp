#pragma once
// The diff of the change, read while Git writes it.
//
// `compute_diff` starts `git diff-index -p -U0` (working tree or, with `staged`, the index
// against the base commit) or `git diff-tree -p -U0` (two commits, optionally from their merge
// base) with Git's messages going straight to the user. Colour is turned off: Git colours even
// these diffs when it believes a pager is in use (`git -p`, `pager.varn-format`), and the escape
// codes would hide every file header. `extract_lines` reads its output line by
// line and keeps only the changed ranges, never the diff text. A failing diff ends the run with
// status 2 and Git's message alone.

#include "commands/fd.hpp"
#include "commands/process.hpp"
#include "discovery/changed_lines.hpp"

#include <string>
#include <vector>

namespace gvf::discovery {

commands::Command diff_command(const std::vector<std::string>& commits, const std::vector<std::string>& files,
                               bool staged, bool diff_common_commit);

commands::Process compute_diff(const std::vector<std::string>& commits, const std::vector<std::string>& files,
                               bool staged, bool diff_common_commit);

ChangedLines extract_lines(commands::Fd& diff_output);

ChangedLines compute_diff_and_extract_lines(const std::vector<std::string>& commits,
                                            const std::vector<std::string>& files, bool staged,
                                            bool diff_common_commit);

}  // namespace gvf::discovery
