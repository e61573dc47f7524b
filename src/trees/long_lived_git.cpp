/*
 * Spawns Git with both standard streams piped and one variable overridden in a captured copy of
 * the environment.
 */
#include "trees/long_lived_git.hpp"

#include "commands/environment.hpp"
#include "commands/git.hpp"

namespace gvf::trees {

commands::Process start_long_lived_git(std::initializer_list<std::string_view> words)
{
    commands::Environment flushing = commands::Environment::capture();
    flushing.set("GIT_FLUSH", "1");
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::pipe();
    spawn.out = commands::StreamSpec::pipe();
    // Only a pointer is stored, so `flushing` must live until the process is constructed.
    spawn.env = &flushing;
    return commands::Process(commands::git_command(words), std::move(spawn));
}

}  // namespace gvf::trees
