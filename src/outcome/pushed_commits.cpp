/*
 * Turns Git's list of the remote-tracking branches that contain a commit into one warning line,
 * which names the first few branches and counts the rest; an empty list means silence.
 */
#include "outcome/pushed_commits.hpp"

#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"

namespace gvf::outcome {

namespace {

constexpr std::size_t k_most_branches_named = 3;

}  // namespace

void warn_if_pushed(const BranchCommit& commit)
{
    // Held in a variable because the branch names split from it below are views into its text.
    std::string listing = commands::run(commands::git_command(
        {"for-each-ref", "--contains=" + commit.id, "--format=%(refname:short)", "refs/remotes/"}));
    std::vector<std::string_view> branches = commands::split_text(listing, '\n');
    if (branches.empty()) {
        return;
    }
    std::vector<std::string_view> named = branches;
    // Five branches give three names and " and 2 more"; with three or fewer all are named and
    // nothing is counted.
    named.resize(std::min(branches.size(), k_most_branches_named));
    std::string where = commands::join(named, ", ");
    if (branches.size() > named.size()) {
        where += " and " + std::to_string(branches.size() - named.size()) + " more";
    }
    commands::write_error_line("warning: " + commit.short_id + " and the commits after it are on " + where +
                               " already: once they are formatted, the branch needs a force push "
                               "(git push --force-with-lease)");
}

}  // namespace gvf::outcome
