#pragma once
// Which paths Git converts between the content it stores and the file it checks out.
//
// A checkout (and `git hash-object --path=NAME`, the other way) applies NAME's conversion (line
// endings by the `text`, `eol` and `crlf` attributes or `core.autocrlf`, `ident`, a `filter`
// driver, a `working-tree-encoding`); for a path with none of them the working copy is the
// stored content byte for byte. The formatting itself needs none of this (it reads and stores
// every content in the form Git stores it); writing the result does. `find_converted_paths` asks
// `git config --get core.autocrlf` (unless told: `tell_autocrlf`) and, unless that converts
// every path, one
// `git check-attr --stdin -z` fed every candidate; a path counts as converted unless each of
// those attributes is unspecified or unset for it. Both run with the tool's environment in the
// top level. `find_conversions` tells, besides, which of them pass through a `filter` driver
// (whose clean form may be nothing like the file: an encrypted one, say); it always asks
// `git check-attr`.

#include "discovery/changed_lines.hpp"
#include "trees/working_copies.hpp"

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
std::vector<bool> find_converted_paths(std::size_t count, const NameAt& name_at);

enum class Conversion : unsigned char {
    none,      // the working copy is the stored content byte for byte
    text,      // line endings, `ident` or a working-tree encoding, and no filter driver
    filtered,  // a `filter` driver, with or without the others
};

// One conversion a path, by position.
std::vector<Conversion> find_conversions(std::size_t count, const NameAt& name_at);

// Tells the check what the configuration read at the start of the run holds for `core.autocrlf`
// (nothing: not set), so that Git need not be asked again; a value as `git config --list` gives
// it ("yes", "1", "input", ...; a key without a value as "true").
void tell_autocrlf(const std::optional<std::string>& setting);

// The setting as `git config --type=bool-or-str` would print it, from a value as the list gives it.
std::optional<std::string> autocrlf_of_listed(const std::optional<std::string>& listed);

// Whether `core.autocrlf`, as `git config --type=bool-or-str` prints it ("true", "false",
// "input"; nothing: not set), converts line endings of paths without attributes.
bool autocrlf_converts(const std::optional<std::string>& value);

// Whether an attribute state as `git check-attr` reports it ("unspecified", "unset", "set", or
// a value) asks for a conversion.
bool attribute_converts(std::string_view state);

// The attributes that decide a conversion, in the order they are asked for.
extern const std::vector<std::string> k_conversion_attributes;

}  // namespace gvf::trees
