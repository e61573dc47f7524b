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

void flush_output();

// Rewrites the status line on standard error (a progress counter) in place. Until
// `end_status_line`, any other error text first ends that line, so that it starts a line of
// its own.
void write_status_line(std::string_view text);
void end_status_line(std::string_view suffix);

// Makes standard error ready for text written to it directly: flushes standard output and ends
// an open status line.
void begin_error_output();

}  // namespace gvf::commands
