#pragma once
// Which candidate paths Git converts when it stores their content.
//
// `git hash-object --path=NAME` applies NAME's conversion (line endings by the `text`, `eol` and
// `crlf` attributes or `core.autocrlf`, `ident`, a `filter` driver, a `working-tree-encoding`);
// for a path with none of them, storing the bytes as they are gives the same blob, so those
// blobs can all be written by one long-lived Git process. `find_converted_paths` asks
// `git config --get core.autocrlf` and, unless that converts every path, one
// `git check-attr --stdin -z` fed every candidate; a path counts as converted unless each of
// those attributes is unspecified or unset for it. Both run with the tool's environment in the
// top level.

#include "discovery/changed_lines.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::trees {

// One flag a candidate, by position: true when Git converts the path's content.
std::vector<bool> find_converted_paths(const discovery::ChangedLines& files);

// The same for `count` paths, the name of each given by `name_at`. The same attributes decide
// whether a checkout converts the content it writes.
using NameAt = std::function<std::string_view(std::size_t)>;
std::vector<bool> find_converted_paths(std::size_t count, const NameAt& name_at);

// Whether `core.autocrlf`, as `git config --type=bool-or-str` prints it ("true", "false",
// "input"; nothing: not set), converts line endings of paths without attributes.
bool autocrlf_converts(const std::optional<std::string>& value);

// Whether an attribute state as `git check-attr` reports it ("unspecified", "unset", "set", or
// a value) asks for a conversion.
bool attribute_converts(std::string_view state);

// The attributes that decide a conversion, in the order they are asked for.
extern const std::vector<std::string> k_conversion_attributes;

}  // namespace gvf::trees
