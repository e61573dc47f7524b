#pragma once
// What can be known before any file is replaced about whether a rename can replace a target.
//
// `check_replaceable` stops the run ("cannot replace NAME: REASON", "no file was changed") when
// the target is a mount point, is immutable or append-only, or is another user's file in a
// sticky directory that the run may not replace, and when a rename would split the target's
// hard links, unless such a target may be written in place. Called before anything is replaced.

#include <string>
#include <sys/stat.h>

namespace gvf::outcome {

// `status`: what lstat says of the regular file `target`. True when the target is to be
// written in place (it has several links and `in_place_if_linked`).
bool check_replaceable(const std::string& target, const struct stat& status, bool in_place_if_linked);

}  // namespace gvf::outcome
