#pragma once
// The tool's own messages on standard output and standard error.
//
// Both streams are shared with children that inherit them, so everything the tool writes goes
// out through stdio and is flushed before any child starts (`flush_output`), keeping the order
// in which the user sees the tool's lines and the children's.
//
// A write to standard output that fails is the run's failure: "error: cannot write to standard
// output: REASON", status 2; only a reader that has gone away (`git varn-format --diff | head`)
// ends the run quietly, with the status a shell shows for SIGPIPE (141), as Git itself does.
// Either is reported once.

#include <string>
#include <string_view>

namespace gvf::commands {

// A file name as the tool shows it, quoted as Git lists names (see `quote_path`), so that no
// name can carry control characters to the terminal; bytes above 0x7F are quoted unless
// `core.quotePath` is off (`set_quote_path`, once from the front end).
std::string display_name(std::string_view name);
void set_quote_path(bool quote_high_bytes);

// Writes `line` and a newline to standard output.
void write_line(std::string_view line);

// Writes `line` and a newline to standard error.
void write_error_line(std::string_view line);

// Writes a line of the verbose report (lists of files, tree ids): to standard output, or to
// standard error once `send_verbose_lines_to_standard_error` was called, so that a run whose
// standard output is a diff (`-v --diff > fix.patch`) keeps it a clean one.
void write_verbose_line(std::string_view line);
void send_verbose_lines_to_standard_error();

// Sends every line of the tool's own to standard error, the one-line results too, so that the
// standard output of a run that writes a report is that one document (`copy_to_standard_output`).
void send_all_lines_to_standard_error();

// Flushes both streams; a failed write to standard output ends the run as said above.
void flush_output();

// Copies everything readable from `fd` to standard output (a child's output passed on); a failed
// write ends the run as said above.
void copy_to_standard_output(int fd);

// Rewrites the status line on standard error (a progress counter) in place. Until
// `end_status_line`, any other error text first ends that line, so that it starts a line of
// its own.
void write_status_line(std::string_view text);
void end_status_line(std::string_view suffix);

// Makes standard error ready for text written to it directly: flushes standard output and ends
// an open status line.
void begin_error_output();

}  // namespace gvf::commands
