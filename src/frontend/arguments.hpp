#pragma once
// Commit and file arguments.
//
// Git decides which positional words are revisions and which are paths. `interpret_args`
// turns the positional words and the words after "--" into the commits to diff against and the
// paths to restrict the diff to; `check_argument_combination` ties the number of commits to the
// options; `make_comparison` then fixes what the run compares. All of it runs in the directory
// the user started in.
//
// A commit word is a commit or a tag, or a range that counts as two commits: "A..B" (A and B),
// "A...B" (their merge base and B) and "A^!" (A's first parent, or the empty tree for a root
// commit, and A), each side as written when Git knows it as a commit or tag, else resolved to
// the commit id (":/message"). Before "--", a word Git takes for a path is
// a file; any other word Git accepts as a revision stops the run ("'WORD' is not a commit or a
// file"), so that no revision is ever read as a file name that names nothing.

#include "discovery/comparison.hpp"
#include "frontend/options.hpp"

#include <optional>
#include <string>
#include <vector>

namespace gvf::frontend {

struct CommitsAndFiles {
    std::vector<std::string> commits;  // never empty
    std::vector<std::string> files;
    bool from_merge_base = false;      // an "A...B" range: the change starts at the merge base
    bool unborn = false;               // the base is the empty tree of an unborn branch
    bool files_after_dash_dash = false;  // the files came after "--", unchecked by Git so far
    // The other parents of the merge a commit would conclude, when the staged change is against
    // HEAD: only lines that differ from each of them count too.
    std::vector<std::string> merge_heads;
};

// `unborn_base`, when given, stands in for the default commit wherever the default is used, and
// is not tested for being a commit (it is the empty tree of a branch without commits). A default
// commit that comes from a setting (`default_setting` names it) must name a commit when it is
// used; else the run stops naming the setting.
CommitsAndFiles interpret_args(const std::vector<std::string>& args, const std::vector<std::string>& dash_dash,
                               const std::string& default_commit,
                               const std::optional<std::string>& unborn_base = std::nullopt,
                               const std::string& default_setting = "");

void check_argument_combination(const CommitsAndFiles& commits_and_files, const Options& options);

// Two commits: the first (or, with `--merge-base`, `--diff_from_common_commit` or "A...B", its
// merge base with the second) against the second; one commit: the index (with `staged`) or the
// working tree against it, or with `--merge-base` against its merge base with HEAD (on an
// unborn branch, where nothing has a history, against the empty tree still). Called after the
// combination checks; finding a merge base may end the run.
discovery::Comparison make_comparison(const CommitsAndFiles& commits_and_files, const Options& options);

}  // namespace gvf::frontend
