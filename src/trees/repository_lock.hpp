#pragma once
// Keeps runs in one repository apart: a run that writes into the working tree must not be read
// half done by another, and two runs must not share the files they keep in the repository
// directory.
//
// A `RepositoryLock` is a `flock` on the repository directory itself: it leaves no file behind,
// takes no name Git uses, and dies with the process however it ends. A run takes it before it
// reads the change and holds it until the result is only shown (or the run ends), so a run that
// has begun is never disturbed by a later one.
//   - A run that writes into the working tree holds it alone (`LockKind::exclusive`); a later
//     run of that kind stops with "another git-varn-format is running in this repository" before
//     it has read or touched anything.
//   - A run that writes no working file (it shows a diff, a diffstat or a report, as every run on
//     a server does) shares it with other such runs (`LockKind::shared`), and waits for a run
//     that writes to end, saying so on standard error unless it is quiet. Since it shares the
//     repository, the files it keeps there have names of their own (`run_file_name`).
// A run that holds the lock alone removes what killed runs of either kind left behind.

#include "commands/fd.hpp"

#include <string>
#include <string_view>

namespace gvf::trees {

enum class LockKind { exclusive, shared };

class RepositoryLock {
public:
    // Locks `git_dir`, the repository directory (`commands::git_dir`).
    RepositoryLock(const std::string& git_dir, LockKind kind, bool quiet = false);

private:
    commands::Fd m_directory;
};

// The name of the run's own file or directory `basename` in the repository directory:
// `basename` itself, or, once the run shares the repository, `basename` with a suffix that no
// other live run has.
std::string run_file_name(std::string_view basename);

}  // namespace gvf::trees
