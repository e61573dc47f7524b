#pragma once
// Which file names have an allowed extension.

#include "discovery/changed_lines.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::discovery {

// The `extensions` option as allowed entries, split at every "," and lower-cased, each trimmed
// of blanks and of one leading "." (so "c, .h" allows "c" and "h"); empty entries are kept (an
// empty entry allows names without an extension).
std::vector<std::string> allowed_extensions(std::string_view extensions_option);

// What is wrong with an `extensions` value, naming the first entry that still holds a character
// no extension has (a "/" or a blank) once trimmed; nothing when every entry is fine.
std::optional<std::string> extension_list_problem(std::string_view extensions_option);

// The extension is what follows the last "." of the last path component, compared in lower
// case; an entry that itself holds a "." matches a last component ending in "." and the entry.
bool has_allowed_extension(std::string_view name, const std::vector<std::string>& allowed);

void filter_by_extension(ChangedLines& changed_lines, const std::vector<std::string>& allowed);

}  // namespace gvf::discovery
