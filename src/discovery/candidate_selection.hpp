#pragma once
// Choosing the files to format from the changed files.
//
// In this order: the extension filter (in the starting directory), the move to the top level of
// the working tree, the removal of symbolic links and of the files the formatter's own ignore
// rules exclude, and the verbose report. From the move on, every path is relative to the top
// level, as the diff wrote them.

#include "discovery/changed_lines.hpp"

#include <string>

namespace gvf::discovery {

void cd_to_toplevel();

void filter_symlinks(ChangedLines& changed_lines);

// Asks the formatter (`binary -list-ignored NAME...`) which names it ignores and removes them.
void filter_ignored_files(ChangedLines& changed_lines, const std::string& binary);

// The whole selection with its report; returns false when no file is left (after writing
// "no modified files to format" at verbosity 0 or more).
bool select_candidates(ChangedLines& changed_lines, const std::string& extensions, const std::string& binary,
                       int verbosity);

// The message for a formatter that cannot be found.
std::string missing_formatter_message(const std::string& binary);

}  // namespace gvf::discovery
