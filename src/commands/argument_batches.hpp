#pragma once
// Keeping command lines within the system's limit on argument size.
//
// A command that takes every changed name as a word is split into several calls when the
// names would not fit into one; the calls keep the names' order, so their results can be joined
// in that order. A change small enough for one call gets exactly one call.

#include "commands/process.hpp"
#include "commands/run.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace gvf::commands {

// `base` followed by the words, as few commands as fit within `limit` bytes each (counting
// every word with its terminating NUL and pointer); a single word too long for any call still
// gets a call of its own.
std::vector<Command> argument_batches(const Command& base, const std::vector<std::string>& words,
                                      std::size_t limit);

// The room for one command's words here: the system's limit less the environment and a margin.
std::size_t argument_room();

// What one word takes of that room: its bytes, its terminating NUL and its pointer.
std::size_t argument_cost(std::string_view word);

// What all of a command's words take.
std::size_t command_cost(const Command& command);

// Runs `base` followed by `words` through `run`, in as few calls as fit, and returns the outputs
// in order. Without words `base` runs once only when `run_without_words` is set.
std::vector<std::string> run_in_batches(const Command& base, const std::vector<std::string>& words,
                                        const RunOptions& options, bool run_without_words);

}  // namespace gvf::commands
