#pragma once
// Which file names have an allowed extension.

#include "discovery/changed_lines.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace gvf::discovery {

// The `extensions` option as allowed entries: lower-cased and split at every ",", entries not
// trimmed and empty entries kept (an empty entry allows names without an extension).
std::vector<std::string> allowed_extensions(std::string_view extensions_option);

// The extension is what follows the last "." of the last path component, compared in lower
// case; an entry that itself holds a "." matches a last component ending in "." and the entry.
bool has_allowed_extension(std::string_view name, const std::vector<std::string>& allowed);

void filter_by_extension(ChangedLines& changed_lines, const std::vector<std::string>& allowed);

}  // namespace gvf::discovery
