#pragma once
// One whole run of git-varn-format, section by section: configuration and options, commits
// and files, the changed lines, the candidate files, the two trees, and the outcome. Returns the
// run's exit status; a fatal stop passes through to the caller.

#include <string>
#include <vector>

namespace gvf::frontend {

// `program` is the word the tool was started by (argv[0]), `arguments` the words after it.
int run_tool(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace gvf::frontend
