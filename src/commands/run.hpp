#pragma once
// Running a command for its output.
//
// `run` starts the command with an empty standard input (or the given input), drains its
// standard output and standard error together, and waits. On success it shows any error text as
// a warning and returns the output with trailing CR and LF removed; on failure it names the
// command and its status (unless `name_command` is off), passes on the child's error text and
// ends the run with status 2.

#include "commands/process.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace gvf::commands {

struct RunOptions {
    bool name_command = true;  // name the command in the failure report and before a warning
    std::string_view input;  // written to the command's standard input, which then closes
    const Environment* env = nullptr;
    std::string missing_message;
    std::string missing_hint;
    bool own_group = false;  // see `SpawnOptions::own_group`
    bool left_to_finish = false;  // see `SpawnOptions::left_to_finish`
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

// `capture` in two halves, for a query whose answer is not needed at once: the command starts
// with the object (its input empty, the tool's environment) and `finish` drains and waits.
class StartedCapture {
public:
    explicit StartedCapture(const Command& command);
    CapturedRun finish();

private:
    std::optional<Process> m_process;
};

// What `run` makes of a command `capture` ran: for a query of which only some failures are
// answers, the others reported as `run` reports them.
std::string checked_output(const Command& command, const CapturedRun& result, const RunOptions& options = {});

}  // namespace gvf::commands
