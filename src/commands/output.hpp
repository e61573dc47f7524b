#pragma once
// The tool's own messages on standard output and standard error.
//
// Both streams are shared with children that inherit them, so everything the tool writes goes
// out through stdio and is flushed before any child starts (`flush_output`), keeping the order
// in which the user sees the tool's lines and the children's.

#include <string_view>

namespace gvf::commands {

// Writes `line` and a newline to standard output.
void write_line(std::string_view line);

// Writes `line` and a newline to standard error.
void write_error_line(std::string_view line);

// Writes `text` as it is to standard error.
void write_error(std::string_view text);

void flush_output();

}  // namespace gvf::commands
