/*
 * Asks Git for merge bases and first parents and sorts its answers into found, none and failed.
 * The queries go through `capture`, since a failing status can be an answer here.
 * `only_gits_message_on_failure` then deals with the remaining failures, and
 * `stop_for_missing_history` ends a run that lacks a common commit or a parent.
 */
#include "frontend/history.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"

namespace gvf::frontend {

const std::string_view k_shallow_history_hint =
    "hint: the history is shallow; fetch more of it (git fetch --deepen=N, or --unshallow)";

namespace {

// The hint follows the error only when Git answers "true"; if that query fails, the hint is
// dropped and the run still ends with the error.
[[noreturn]] void stop_for_missing_history(const std::string& message)
{
    commands::write_error_line("error: " + message);
    commands::CapturedRun shallow = commands::capture(commands::git_command({"rev-parse", "--is-shallow-repository"}));
    if (shallow.status == 0 && commands::trim(shallow.output.out) == "true") {
        commands::write_error_line(k_shallow_history_hint);
    }
    commands::fatal_stop(2);
}

// Takes a query that has already run, so that a caller can look at its status first without
// running the command twice.
std::string only_gits_message_on_failure(const commands::Command& command, const commands::CapturedRun& query)
{
    commands::RunOptions only_gits_message;
    only_gits_message.name_command = false;
    return commands::checked_output(command, query, only_gits_message);
}

}  // namespace

std::string find_merge_base(const std::string& one, const std::string& other)
{
    commands::Command command = commands::git_command({"merge-base", one, other});
    commands::CapturedRun query = commands::capture(command);
    // Status 1 without a word of error is Git's answer "none"; anything else is a failure.
    if (query.status == 1 && query.output.err.empty()) {
        stop_for_missing_history("no merge base of '" + one + "' and '" + other + "'");
    }
    return only_gits_message_on_failure(command, query);
}

std::optional<std::string> first_parent(const std::string& commit, const std::string& shown)
{
    commands::CapturedRun parent =
        commands::capture(commands::git_command({"rev-parse", "--verify", "--quiet", commit + "^1"}));
    if (parent.status == 0) {
        return std::string(commands::trim(parent.output.out));
    }
    // The commit object names its parents even where a shallow clone has cut them off.
    commands::Command read = commands::git_command({"cat-file", "commit", commit});
    std::string object = only_gits_message_on_failure(read, commands::capture(read));
    for (std::string_view line : commands::split_text(object, '\n')) {
        // An empty line ends the header of the commit. Reading on would take a line of the message
        // that starts with "parent " for a real parent.
        if (line.empty()) {
            break;
        }
        if (line.rfind("parent ", 0) == 0) {
            stop_for_missing_history("the parent of '" + shown + "' is not in this repository");
        }
    }
    // The header has no parent line, so this is a true root commit.
    return std::nullopt;
}

}  // namespace gvf::frontend
