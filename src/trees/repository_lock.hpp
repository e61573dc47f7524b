#pragma once
// Keeps two runs in one repository from using the one temporary index path at the same time.
//
// The lock is an exclusive `flock` on the repository directory itself: it leaves no file
// behind, takes no name Git uses, and dies with the process however it ends. The first
// temporary index of a run takes it, and the run keeps it through all its temporary indexes
// until `release_repository_lock` (before the result is only shown) or its end, so a run that
// has begun is never refused by a later one. A run that finds it taken stops before touching
// anything.

#include "commands/fd.hpp"

#include <string>

namespace gvf::trees {

// Takes the lock of `git_dir` unless this run holds it already.
void hold_repository_lock(const std::string& git_dir);

void release_repository_lock();

}  // namespace gvf::trees
