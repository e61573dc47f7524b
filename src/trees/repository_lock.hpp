#pragma once
// Keeps two runs in one repository apart: they would share the one temporary index path, and
// a run that reads the change while another writes files would see them half written.
//
// A `RepositoryLock` is an exclusive `flock` on the repository directory itself: it leaves no
// file behind, takes no name Git uses, and dies with the process however it ends. A run takes it
// before it reads the change and holds it until the result is only shown (or the run ends), so a
// run that has begun is never disturbed by a later one, and the later one stops before it has
// read or touched anything.

#include "commands/fd.hpp"

#include <string>

namespace gvf::trees {

class RepositoryLock {
public:
    // Locks `git_dir`; another run holding it ends this one with
    // "another git-varn-format is running in this repository".
    explicit RepositoryLock(const std::string& git_dir);

private:
    commands::Fd m_directory;
};

}  // namespace gvf::trees
