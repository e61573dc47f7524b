/*
 * Stops a run that would rewrite commits while the repository holds work that the rewrite could
 * disturb. Three separate checks look for an unfinished Git operation, for staged or unstaged
 * changes, and for changes that index flags hide from Git. Each returns quietly when it finds
 * nothing and otherwise ends the run with a message. The last one needs the old and the new tip,
 * so it can run only once the new commits exist.
 */
#include "outcome/rewrite_refusals.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "discovery/index_state.hpp"
#include "outcome/unstaged_changes.hpp"
#include "outcome/working_files.hpp"

#include <sys/stat.h>

namespace gvf::outcome {

namespace {

// A row ties a path whose existence marks an unfinished operation to the words for it; `how`
// becomes the hint of the message.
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

// Uses lstat, so a symbolic link counts even when its target is gone. Any failure of the call
// counts as absent.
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
    // "M\0a.txt\0" becomes one change with status M and name a.txt. Only the first letter of a
    // status is kept, and a last word without a partner is dropped.
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        changes.push_back(UnstagedChange{std::string(words[i].substr(0, 1)), std::string(words[i + 1])});
    }
    return changes;
}

const char* const k_commit_or_stash =
    "Please commit or stash them first: formatting each commit moves HEAD and updates the index and the "
    "working tree.";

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
    // Git resolves the paths itself, so in a linked worktree the state of that worktree is looked
    // at. One call asks for all of them and answers with a line each, in the order asked, which
    // lets the loop below match line i to operation i.
    commands::Command query = commands::git_command({"rev-parse"});
    for (const Operation& operation : k_operations) {
        query.insert(query.end(), {"--git-path", operation.state});
    }
    std::vector<std::string_view> paths;
    std::string listing = commands::run(query);
    paths = commands::split_text(listing, '\n');
    for (std::size_t i = 0; i < paths.size() && i < std::size(k_operations); ++i) {
        // The first path that exists wins, so the table's order decides the message: with both
        // rebase-merge and CHERRY_PICK_HEAD present, a rebase is reported.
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
    // diff-files goes by the file data cached in the index and may list a file that was touched
    // but has the same content. Its names are therefore only candidates, and
    // `find_unstaged_changes` decides which of them count.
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
    // Both lists are written before the stop, so that the user sees everything to commit or stash
    // at once.
    list_changes("The following files have staged changes:", staged);
    list_changes("The following files have unstaged changes:", unstaged);
    commands::write_error_line(k_commit_or_stash);
    commands::fatal_stop(2);
}

// Looks only at files that differ between the two tips and whose index entries are flagged, and
// compares their working-tree content with the old tip's blob ids.
void refuse_hidden_changes(const std::string& old_tip, const std::string& new_tip)
{
    // ":OLDMODE NEWMODE OLDID NEWID STATUS\0NAME\0" for each file; the index holds OLD's entries.
    std::string listing =
        commands::run(commands::git_command({"diff-tree", "-r", "-z", "--no-renames", old_tip, new_tip, "--"}));
    std::vector<std::string_view> words = commands::split_text(listing, '\0');
    std::vector<std::string> names;
    std::vector<std::string> entry_ids;
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        std::vector<std::string_view> fields = commands::split_text(words[i], ' ');
        // ":100644 100644 1a2b 3c4d M" splits into five fields, and fields[2] is 1a2b, the old id.
        // `names` and `entry_ids` grow together, so one index serves both.
        if (fields.size() == 5) {
            names.emplace_back(words[i + 1]);
            entry_ids.emplace_back(fields[2]);
        }
    }
    if (names.empty()) {
        return;
    }
    discovery::IndexStates states = discovery::IndexStates::of(names);
    std::vector<std::size_t> hidden;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Git takes entries with either flag as unchanged without looking at the file, so
        // diff-files does not report them. Files without a flag are left to
        // `refuse_uncommitted_changes`.
        if (states.is_assumed_unchanged(names[i]) || states.is_skip_worktree(names[i])) {
            hidden.push_back(i);
        }
    }
    if (hidden.empty()) {
        return;
    }
    std::vector<UnstagedChange> changes;
    // `k` counts within `hidden`, not within `names`: with hidden entries 2 and 5, k = 1 stands
    // for names[5] and entry_ids[5].
    hash_working_files(
        hidden.size(), [&](std::size_t k) -> std::string_view { return names[hidden[k]]; },
        [&](std::size_t k, std::optional<std::string_view> id) {
            const std::string& name = names[hidden[k]];
            // Outside a sparse checkout a file is missing as it should be.
            if (!id && !states.is_skip_worktree(name)) {
                changes.push_back(UnstagedChange{"D", name});
            } else if (id && *id != entry_ids[hidden[k]]) {
                changes.push_back(UnstagedChange{"M", name});
            }
        });
    if (changes.empty()) {
        return;
    }
    list_changes("The following files have unstaged changes:", changes);
    commands::write_error_line(k_commit_or_stash);
    // The hint is needed because a user who checks with git status would see a clean tree and not
    // understand the refusal.
    commands::write_error_line("hint: git status does not show them: their index entries are marked assume-unchanged "
                               "or skip-worktree (git ls-files -v)");
    commands::fatal_stop(2);
}

}  // namespace gvf::outcome
