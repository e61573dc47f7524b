#pragma once
// Commits that others may have already: those a remote-tracking branch holds.
//
// `warn_if_pushed` writes a warning to standard error when `commit` (the first commit that the
// formatting rewrites, and so every one after it) is reachable from a remote-tracking branch:
// the formatted branch then needs a force push. It asks one `git for-each-ref --contains`.

#include "outcome/branch_commits.hpp"

namespace gvf::outcome {

void warn_if_pushed(const BranchCommit& commit);

}  // namespace gvf::outcome
