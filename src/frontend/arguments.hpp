#pragma once
// Commit and file arguments.
//
// Git decides which positional words are revisions and which are paths. `interpret_args`
// turns the positional words and the words after "--" into the commits to diff against and the
// paths to restrict the diff to; `check_argument_combination` ties the number of commits to the
// options; `make_comparison` then fixes what the run compares. All of it runs in the directory
// the user started in.

#include "discovery/comparison.hpp"
#include "frontend/options.hpp"

#include <optional>
#include <string>
#include <vector>

namespace gvf::frontend {

struct CommitsAndFiles {
    std::vector<std::string> commits;  // never empty
    std::vector<std::string> files;
};

// `unborn_base`, when given, stands in for the default commit wherever the default is used, and
// is not tested for being a commit (it is the empty tree of a branch without commits).
CommitsAndFiles interpret_args(const std::vector<std::string>& args, const std::vector<std::string>& dash_dash,
                               const std::string& default_commit,
                               const std::optional<std::string>& unborn_base = std::nullopt);

void check_argument_combination(const CommitsAndFiles& commits_and_files, const Options& options);

// Two commits: the first (or its merge base with the second) against the second; one commit: the
// index (with `staged`) or the working tree against it. Called after the combination checks.
discovery::Comparison make_comparison(const CommitsAndFiles& commits_and_files, const Options& options);

}  // namespace gvf::frontend
