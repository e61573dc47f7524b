#pragma once
// One whole run of git-varn-format, section by section: configuration and options, commits
// and files, the changed lines, the candidate files, the two trees, and the outcome. Returns the
// run's exit status; a fatal stop passes through to the caller.

#include <string>
#include <vector>

namespace gvf::frontend {

int run_tool(const std::vector<std::string>& arguments);

}  // namespace gvf::frontend
