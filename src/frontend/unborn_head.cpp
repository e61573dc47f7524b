#include "frontend/unborn_head.hpp"

#include "commands/git.hpp"
#include "commands/run.hpp"

namespace gvf::frontend {

namespace {

bool git_query_succeeds(const commands::Command& command)
{
    return commands::capture(command).status == 0;
}

}  // namespace

std::string empty_tree_id()
{
    return commands::run(commands::git_command({"hash-object", "-t", "tree", "/dev/null"}));
}

std::optional<std::string> unborn_head_base(const Options& options)
{
    if (options.commit_configured) {
        return std::nullopt;
    }
    if (commands::head_names_a_commit()) {
        return std::nullopt;
    }
    // HEAD names a branch, yet nothing: the branch is unborn (not a broken or detached HEAD).
    if (!git_query_succeeds(commands::git_command({"symbolic-ref", "--quiet", "HEAD"})) ||
        git_query_succeeds(commands::git_command({"rev-parse", "--quiet", "--verify", "HEAD"}))) {
        return std::nullopt;
    }
    return empty_tree_id();
}

}  // namespace gvf::frontend
