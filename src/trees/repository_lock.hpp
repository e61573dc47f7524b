#pragma once
// Keeps two runs in one repository from using the one temporary index path at the same time.
//
// The lock is an exclusive `flock` on the repository directory itself: it leaves no file
// behind, takes no name Git uses, and dies with the process however it ends. A run that finds
// it taken stops before touching anything.

#include "commands/fd.hpp"

#include <string>

namespace gvf::trees {

class RepositoryLock {
public:
    explicit RepositoryLock(const std::string& git_dir);
    RepositoryLock(const RepositoryLock&) = delete;
    RepositoryLock& operator=(const RepositoryLock&) = delete;

private:
    commands::Fd m_directory;
};

}  // namespace gvf::trees
