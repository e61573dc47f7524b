#pragma once
// A Git command that answers one request after another for a whole run.
//
// Its standard input and output are pipes whose other ends the returned `Process` keeps, its
// standard error is the tool's, and its environment the tool's with GIT_FLUSH=1: Git would
// otherwise hold its answers back in its output buffer (when GIT_FLUSH=0 is set, say), and the
// tool would wait forever for an answer Git has already made.

#include "commands/process.hpp"

#include <initializer_list>
#include <string_view>

namespace gvf::trees {

commands::Process start_long_lived_git(std::initializer_list<std::string_view> words);

}  // namespace gvf::trees
