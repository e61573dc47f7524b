#include "frontend/unborn_head.hpp"

#include "commands/git.hpp"
#include "commands/run.hpp"

namespace gvf::frontend {

namespace {

// Runs a Git query whose failure is an answer, not an error; true on success.
bool git_query_succeeds(const commands::Command& command)
{
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::empty_input();
    spawn.out = commands::StreamSpec::pipe();
    spawn.err = commands::StreamSpec::pipe();
    commands::Process process(command, std::move(spawn));
    commands::drain_output_and_error(process);
    return process.wait() == 0;
}

}  // namespace

std::optional<std::string> unborn_head_base(const Options& options)
{
    if (options.commit_configured) {
        return std::nullopt;
    }
    if (git_query_succeeds(commands::git_command({"rev-parse", "--quiet", "--verify", "HEAD^{commit}"}))) {
        return std::nullopt;
    }
    // HEAD names a branch, yet nothing: the branch is unborn (not a broken or detached HEAD).
    if (!git_query_succeeds(commands::git_command({"symbolic-ref", "--quiet", "HEAD"})) ||
        git_query_succeeds(commands::git_command({"rev-parse", "--quiet", "--verify", "HEAD"}))) {
        return std::nullopt;
    }
    return commands::run(commands::git_command({"hash-object", "-t", "tree", "/dev/null"}));
}

}  // namespace gvf::frontend
