#include "discovery/candidate_selection.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "discovery/extensions.hpp"
#include "discovery/formatter.hpp"
#include "discovery/index_state.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace gvf::discovery {

bool cd_to_toplevel()
{
    commands::RunDirectory directory = commands::find_run_directory();
    if (chdir(directory.path.c_str()) != 0) {
        commands::die("cannot change to " + directory.path + ": " + std::strerror(errno));
    }
    return directory.has_working_tree;
}

namespace {

bool is_symlink_on_disk(std::string_view name)
{
    struct stat status;
    return lstat(std::string(name).c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

void filter_symlinks(ChangedLines& changed_lines, Side side)
{
    changed_lines.remove_if([&](const FileRanges& entry) {
        return entry.mode == k_symlink_mode || (side == Side::working_tree && is_symlink_on_disk(entry.file));
    });
}

// Whether the index may hold a conflict: an operation that stops on conflicts is under way in
// this working tree, or a changed line looks like a marker one leaves. Otherwise the index is not
// read at all: in a large repository that would cost more than the rest of a small change.
bool conflicts_may_be_left(const ChangedLines& changed_lines)
{
    if (changed_lines.conflict_marker_seen()) {
        return true;
    }
    std::string git_dir = commands::git_dir();
    for (const char* state : {"MERGE_HEAD", "CHERRY_PICK_HEAD", "REVERT_HEAD", "rebase-merge", "rebase-apply"}) {
        struct stat status;
        if (lstat((git_dir + "/" + state).c_str(), &status) == 0) {
            return true;
        }
    }
    return false;
}

// Removes what the working tree cannot be formatted for; returns the unresolved conflicts
// among the changed files with an allowed extension, in diff order. (Files outside the sparse
// checkout, and files whose working copy the diff did not read, are found when their working
// copies are stored: see trees/working_copy_check.hpp.)
std::vector<std::string> filter_by_index_state(ChangedLines& changed_lines, Side side,
                                               const std::vector<std::string>& allowed)
{
    std::vector<std::string> conflicts;
    if (side == Side::working_tree && !changed_lines.empty() && conflicts_may_be_left(changed_lines)) {
        IndexStates states = IndexStates::of(changed_lines.names());
        changed_lines.remove_if([&](const FileRanges& entry) {
            std::string name(entry.file);
            if (states.is_unmerged(name)) {
                conflicts.push_back(std::move(name));
                return true;
            }
            return states.is_skip_worktree(name);
        });
    }
    for (const std::string& name : changed_lines.unmerged()) {
        if (has_allowed_extension(name, allowed)) {
            conflicts.push_back(name);
        }
    }
    return conflicts;
}

void filter_ignored_files(ChangedLines& changed_lines, const Selection& selection)
{
    IgnoreList asked;
    if (selection.ignore_list == nullptr) {
        asked = list_ignored_files(selection.binary, changed_lines);
    }
    const IgnoreList& list = selection.ignore_list != nullptr ? *selection.ignore_list : asked;
    int verbosity = selection.verbosity;
    if (!list.supported && verbosity >= 1) {
        commands::write_verbose_line("varn-format has no ignore list; no file is ignored");
    }
    if (!list.ignored.empty()) {
        changed_lines.remove_if([&](const FileRanges& entry) { return list.ignored.count(std::string(entry.file)) != 0; });
    }
}

void write_report(const std::vector<std::string>& before, const ChangedLines& changed_lines)
{
    bool header_written = false;
    for (const std::string& name : before) {
        if (!changed_lines.contains(name)) {
            if (!header_written) {
                commands::write_verbose_line(
                    "Ignoring the following files (wrong extension, symlink, or ignored by varn-format):");
                header_written = true;
            }
            commands::write_verbose_line("    " + commands::display_name(name));
        }
    }
    if (!changed_lines.empty()) {
        commands::write_verbose_line("Running varn-format on the following files:");
        for (const FileRanges& entry : changed_lines) {
            commands::write_verbose_line("    " + commands::display_name(entry.file));
        }
    }
}

}  // namespace

bool select_candidates(ChangedLines& changed_lines, const Selection& selection)
{
    std::vector<std::string> before;
    if (selection.verbosity >= 1) {
        before = changed_lines.names();
    }
    changed_lines.remove_if([](const FileRanges& entry) { return entry.mode == k_submodule_mode; });
    std::vector<std::string> allowed = allowed_extensions(selection.extensions);
    filter_by_extension(changed_lines, allowed);
    filter_symlinks(changed_lines, selection.side);
    std::vector<std::string> conflicts = filter_by_index_state(changed_lines, selection.side, allowed);
    if (selection.verbosity >= 0) {
        for (const std::string& name : conflicts) {
            commands::write_error_line("skipping " + commands::display_name(name) + ": unresolved merge conflict");
        }
    }
    if (selection.has_working_tree) {
        filter_ignored_files(changed_lines, selection);
    } else if (selection.verbosity >= 1) {
        commands::write_verbose_line("no working tree: no file is ignored");
    }

    if (selection.verbosity >= 1) {
        write_report(before, changed_lines);
    }
    if (changed_lines.empty()) {
        if (selection.verbosity >= 0) {
            commands::write_line("no modified files to format");
        }
        return false;
    }
    return true;
}

}  // namespace gvf::discovery
