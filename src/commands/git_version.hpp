#pragma once
// The oldest Git the tool works with, and how a run finds out that the Git it has is older.
//
// The tool relies on Git commands and options that older versions refuse: the newest of them
// decides `k_oldest_git`. Asking Git for its version would cost a process on every run, so it
// is asked only after a run has failed with a Git command among the failures: `Process` notes
// every Git command that ends with a status other than 0 (`note_git_failure`), and the entry
// point calls `explain_old_git` when the run stops with an error. A Git older than
// `k_oldest_git` is then named, with the version needed, as the last line of the run.

#include <compare>
#include <optional>
#include <string_view>

namespace gvf::commands {

struct GitVersion {
    int major = 0;
    int minor = 0;

    auto operator<=>(const GitVersion&) const = default;
};

// `git config --type=bool-or-str` (2.29); before it `diff --no-relative` (2.28) and
// `git restore` (2.23).
inline constexpr GitVersion k_oldest_git{2, 29};

// The version in the output of `git --version` ("git version 2.39.5", "git version 2.30.1.windows.1",
// "git version 2.24.3 (Apple Git-128)"), or nothing when the text holds none.
std::optional<GitVersion> parse_git_version(std::string_view version_output);

void note_git_failure();

// When a Git command failed during the run and `git --version` names a version older than
// `k_oldest_git`, writes an error line that names both versions.
void explain_old_git();

}  // namespace gvf::commands
