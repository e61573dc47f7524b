/*
 * Splits a long word list over several commands that share one base, runs them one after another
 * and collects their outputs. The limit comes from the system and the current environment, and is
 * measured afresh for each list.
 */
#include "commands/argument_batches.hpp"

#include "commands/portability.hpp"

#include <cstring>
#include <unistd.h>

namespace gvf::commands {

std::size_t argument_cost(std::string_view word)
{
    return word.size() + 1 + sizeof(char*);
}

std::size_t command_cost(const Command& command)
{
    std::size_t cost = 0;
    for (const std::string& word : command) {
        cost += argument_cost(word);
    }
    return cost;
}

std::vector<Command> argument_batches(const Command& base, const std::vector<std::string>& words,
                                      std::size_t limit)
{
    std::size_t base_cost = command_cost(base);
    // Starting from a bare base means an empty word list still yields one command, so
    // run_in_batches must return early to prevent that run.
    std::vector<Command> batches{base};
    std::size_t used = base_cost;
    bool has_words = false;
    for (const std::string& word : words) {
        // With base cost 20, limit 50 and words costing 15, two words reach exactly 50 and the
        // third opens a new batch. The flag keeps an oversized first word from leaving a bare base
        // behind.
        if (has_words && used + argument_cost(word) > limit) {
            batches.push_back(base);
            used = base_cost;
        }
        batches.back().push_back(word);
        used += argument_cost(word);
        has_words = true;
    }
    return batches;
}

std::vector<std::string> run_in_batches(const Command& base, const std::vector<std::string>& words,
                                        const RunOptions& options, bool run_without_words)
{
    std::vector<std::string> outputs;
    if (words.empty() && !run_without_words) {
        return outputs;
    }
    for (const Command& command : argument_batches(base, words, argument_room())) {
        outputs.push_back(run(command, options));
    }
    return outputs;
}

std::size_t argument_room()
{
    long system_limit = sysconf(_SC_ARG_MAX);
    std::size_t limit = system_limit > 0 ? static_cast<std::size_t>(system_limit) : 131072;
    std::size_t environment = 0;
    for (char** entry = process_environment(); *entry != nullptr; ++entry) {
        environment += std::strlen(*entry) + 1 + sizeof(char*);
    }
    constexpr std::size_t k_margin = 4096;
    // Children may add to the environment they pass on; leave them room as well.
    std::size_t reserved = environment * 2 + k_margin;
    // Comparing before subtracting keeps the unsigned result from wrapping; the room never drops
    // below 4096.
    return limit > reserved + k_margin ? limit - reserved : k_margin;
}

}  // namespace gvf::commands
