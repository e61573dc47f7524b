/*
 * Runs listing commands and hands on their records while they still run, either for one command or
 * for a list of names cut into calls that fit the argument room. `list_in_batches` fills a call,
 * then `list_records` runs it to its end before the next is built. The exit status comes last, so
 * `take` may have seen part of a listing that then fails.
 */
#include "trees/batched_listing.hpp"

#include "commands/argument_batches.hpp"
#include "commands/fatal.hpp"
#include "commands/text.hpp"
#include "trees/record_reader.hpp"

namespace gvf::trees {

void list_records(const commands::Command& command, const commands::Command& named,
                  const std::function<void(std::string_view)>& take)
{
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::empty_input();
    spawn.out = commands::StreamSpec::pipe();
    commands::Process process(command, std::move(spawn));
    for_each_record(process.output().get(), '\0', take);
    // Closed before the wait, so that a child still writing cannot block on a full pipe while it
    // is waited for.
    process.output().close();
    if (int status = process.wait(); status != 0) {
        commands::die(commands::command_ended(named, status));
    }
}

void list_in_batches(const commands::Command& base, const discovery::ChangedLines& files,
                     const std::function<void(std::string_view)>& take)
{
    std::size_t room = commands::argument_room();
    std::size_t base_cost = commands::command_cost(base);
    std::size_t next = 0;
    // With room 100, a base of 40 and three names of 30 each, the first call takes two names
    // (exactly 100) and the second takes the third. An empty list runs nothing.
    while (next < files.size()) {
        commands::Command command = base;
        std::size_t used = base_cost;
        std::size_t first = next;
        // A name too long for any call still gets a call of its own.
        while (next < files.size() &&
               (next == first || used + commands::argument_cost(files[next].file) <= room)) {
            used += commands::argument_cost(files[next].file);
            command.emplace_back(files[next].file);
            ++next;
        }
        // A failure names the call by its first name only: the whole call can be megabytes long.
        commands::Command named = base;
        named.emplace_back(files[first].file);
        if (next - first > 1) {
            named.emplace_back("...");
        }
        list_records(command, named, take);
    }
}

}  // namespace gvf::trees
