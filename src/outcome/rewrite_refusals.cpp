#include "outcome/rewrite_refusals.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "outcome/unstaged_changes.hpp"

#include <sys/stat.h>

namespace gvf::outcome {

namespace {

struct Operation {
    const char* state;  // in the repository directory
    const char* what;
    const char* how;
};

// In the order Git's own status looks for them: an am session keeps its state where a rebase
// of the apply backend keeps its own.
const Operation k_operations[] = {
    {"rebase-merge", "a rebase", "git rebase --continue, or git rebase --abort"},
    {"rebase-apply/applying", "a git am session", "git am --continue, or git am --abort"},
    {"rebase-apply", "a rebase", "git rebase --continue, or git rebase --abort"},
    {"MERGE_HEAD", "a merge", "conclude it with git commit, or git merge --abort"},
    {"CHERRY_PICK_HEAD", "a cherry-pick", "git cherry-pick --continue, or git cherry-pick --abort"},
    {"REVERT_HEAD", "a revert", "git revert --continue, or git revert --abort"},
    {"sequencer", "a cherry-pick or revert", "git cherry-pick --continue, or git cherry-pick --abort"},
};

bool path_exists(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// "STATUS\0NAME\0" pairs.
std::vector<UnstagedChange> parse_name_status(std::string_view listing)
{
    std::vector<std::string_view> words = commands::split_text(listing, '\0');
    std::vector<UnstagedChange> changes;
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        changes.push_back(UnstagedChange{std::string(words[i].substr(0, 1)), std::string(words[i + 1])});
    }
    return changes;
}

void list_changes(std::string_view header, const std::vector<UnstagedChange>& changes)
{
    if (changes.empty()) {
        return;
    }
    commands::write_error_line(header);
    for (const UnstagedChange& change : changes) {
        commands::write_error_line(change.status + "\t" + commands::display_name(change.name));
    }
}

}  // namespace

void refuse_operation_in_progress()
{
    commands::Command query = commands::git_command({"rev-parse"});
    for (const Operation& operation : k_operations) {
        query.insert(query.end(), {"--git-path", operation.state});
    }
    std::vector<std::string_view> paths;
    std::string listing = commands::run(query);
    paths = commands::split_text(listing, '\n');
    for (std::size_t i = 0; i < paths.size() && i < std::size(k_operations); ++i) {
        if (path_exists(std::string(paths[i]))) {
            commands::die(std::string(k_operations[i].what) + " is in progress; finish it first",
                          k_operations[i].how);
        }
    }
}

void refuse_uncommitted_changes()
{
    std::vector<UnstagedChange> staged = parse_name_status(commands::run(commands::git_command(
        {"diff-index", "--cached", "-z", "--name-status", "--ignore-submodules", "HEAD", "--"})));
    std::vector<UnstagedChange> listed = parse_name_status(
        commands::run(commands::git_command({"diff-files", "-z", "--name-status", "--ignore-submodules"})));
    std::vector<UnstagedChange> unstaged;
    if (!listed.empty()) {
        unstaged = find_unstaged_changes(listed.size(),
                                         [&](std::size_t position) -> std::string_view { return listed[position].name; });
    }
    if (staged.empty() && unstaged.empty()) {
        return;
    }
    list_changes("The following files have staged changes:", staged);
    list_changes("The following files have unstaged changes:", unstaged);
    commands::write_error_line("Please commit or stash them first: formatting each commit moves HEAD and "
                               "updates the index and the working tree.");
    commands::fatal_stop(2);
}

}  // namespace gvf::outcome
