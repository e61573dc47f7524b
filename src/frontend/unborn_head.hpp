#pragma once
// The base of a repository's very first commit.
//
// On a branch that has no commit yet, "HEAD" names nothing, so a run with the default base
// would fail before it starts. Only when the base is the default "HEAD" and HEAD is unborn does
// the run diff against the empty tree instead (its id asked from Git, so that repositories of
// any hash function work); a base the user named still has to exist.

#include "frontend/options.hpp"

#include <optional>
#include <string>

namespace gvf::frontend {

// The id of the empty tree in this repository's hash function.
std::string empty_tree_id();

// The empty tree's id when the default commit is the built-in "HEAD" (not set by the command line
// or the configuration) and HEAD is an unborn branch, else nothing.
std::optional<std::string> unborn_head_base(const Options& options);

}  // namespace gvf::frontend
