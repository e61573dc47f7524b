#pragma once
// The outside formatter and the two ways the tool calls it.
//
// `Formatter` is the program (`binary`: a path, or a bare name looked up on PATH whenever it is
// started) and the style handed to it. The tool asks it two things, always from the top level of
// the working tree:
//   - the ignore list: `BINARY -list-ignored NAME...` prints the given names that its own ignore
//     rules exclude, one a line, each exactly as given;
//   - the formatting of one file: `BINARY [--style=S] --lines=A:B... NAME` reads the file,
//     `... --assume-filename=NAME` reads the content from standard input; either writes the whole
//     content to standard output, formatted within the ranges and otherwise unchanged.
// A formatter that cannot be found stops the run with `cannot find executable "BINARY"`.
// Versions that predate the ignore list refuse `-list-ignored` as an unknown option; for them no
// file is ignored.

#include "commands/process.hpp"
#include "discovery/changed_lines.hpp"

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace gvf::discovery {

struct Formatter {
    std::string binary;
    std::optional<std::string> style;
};

// `binary` usable after the run moves to the top level: a path with a directory part becomes
// absolute against `current_directory` and lexically normal (no ".", "..", or repeated "/";
// symbolic links are not resolved). A bare name stays as it is, to be looked up on PATH.
std::string absolute_binary_path(const std::string& binary, const std::string& current_directory);

std::string missing_formatter_message(const std::string& binary);

// Where the formatter's name came from, said once by the front end: the hint for a formatter
// that cannot be found is to install it or name another for the default name, and to check the
// path for a program the user named.
enum class FormatterOrigin { default_name, option, setting };
void set_formatter_origin(FormatterOrigin origin);
std::string_view missing_formatter_hint();

struct IgnoreList {
    bool supported = true;  // false: the formatter has no ignore list
    std::unordered_set<std::string> ignored;
};

// The names of `files` that the formatter's ignore rules exclude (asked even for no names), in as
// few calls as the argument room allows, each call's words made only when it starts. A failure
// of the query stops the run, unless the formatter refused `-list-ignored` as unknown.
IgnoreList list_ignored_files(const std::string& binary, const ChangedLines& files);

// Whether a failed query's error text refuses `-list-ignored` as an unknown (or unrecognised)
// option or argument, on one line, in any case.
bool refuses_ignore_list_query(std::string_view error_text);

// The first line of what the formatter prints for `--version` (as "varn-format version 17.0.1"),
// or nothing when it refuses the option or prints nothing. A formatter that cannot be found stops
// the run as every other call does.
std::optional<std::string> formatter_version(const std::string& binary);

// The words that format `filename` within `ranges`: the style when it is set and not empty, one
// "--lines=FIRST:LAST" per range in order (never merged), then the name, or with `from_input`
// "--assume-filename=NAME" for content on standard input.
commands::Command formatting_words(const Formatter& formatter, const std::string& filename,
                                   std::span<const Range> ranges, bool from_input);

}  // namespace gvf::discovery
