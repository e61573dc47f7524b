#pragma once
// Choosing the files to format from the changed files.
//
// `cd_to_toplevel` moves the run to the top level of the working tree, where every path is
// relative to the top level, as the diff wrote them; the selection runs there. In this order it
// removes the files whose extension is not allowed, the symbolic links and the files the
// formatter's own ignore rules exclude (`binary -list-ignored NAME...`), then writes the verbose
// report.

#include "discovery/changed_lines.hpp"

#include <string>

namespace gvf::discovery {

void cd_to_toplevel();

// The whole selection with its report; returns false when no file is left (after writing
// "no modified files to format" at verbosity 0 or more).
bool select_candidates(ChangedLines& changed_lines, const std::string& extensions, const std::string& binary,
                       int verbosity);

}  // namespace gvf::discovery
