#pragma once
// Running a command for its output.
//
// `run` starts the command with an empty standard input, drains its standard output and
// standard error together, and waits. On success it shows any error text as a warning and
// returns the output with trailing CR and LF removed; on failure it reports the command and
// its status (with `verbose`), passes on the child's error text and ends the run with status 2.

#include "commands/process.hpp"

#include <string>
#include <string_view>

namespace gvf::commands {

struct RunOptions {
    bool verbose = true;
    std::string_view input;  // written to the command's standard input, which then closes
    const Environment* env = nullptr;
    std::string missing_message;
};

std::string run(const Command& command, const RunOptions& options = {});

struct CapturedOutput {
    std::string out;
    std::string err;
};

struct CapturedRun {
    int status;
    CapturedOutput output;
};

// Runs the command as `run` does but reports nothing: for a query whose failure is an answer.
CapturedRun capture(const Command& command, const RunOptions& options = {});

// Drains the two pipes of `process` together until both reach end of input, writing `input`
// to its input pipe (when it has one) as it can take it.
CapturedOutput drain_output_and_error(Process& process, std::string_view input = {});

// `text` without trailing CR and LF characters.
std::string_view trim_line_ends(std::string_view text);

// `text` without any trailing whitespace.
std::string_view trim_trailing_whitespace(std::string_view text);

}  // namespace gvf::commands
