#pragma once
// The commits of the branch since its base, oldest first.
//
// `list_branch_commits(base, head)` lists the commits of BASE..HEAD with
// `git rev-list --topo-order --reverse`, each with its short id and subject as Git's log shows
// them (re-encoded from the commit's encoding), and reads every commit object through one
// `git cat-file --batch`. A merge commit in the range stops the run ("cannot format a range
// with merge commits: ID, ..."), and so does a commit whose parent is not in the repository
// (a shallow clone's edge). With neither, the range is a line: each commit's parent is the one
// before it, the first one's the base.

#include "outcome/commit_object.hpp"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace gvf::outcome {

struct BranchCommit {
    std::string id;
    std::string short_id;
    std::string subject;  // for messages; control characters shown as "?"
    CommitObject object;

    const std::string& parent() const { return object.parents.front(); }
};

std::vector<BranchCommit> list_branch_commits(const std::string& base, const std::string& head);

// What a commit changed against its parent: every path (deleted, added and modified alike, a
// rename as both of its paths), and the entry ("MODE ID") each has in the commit and in its
// parent, when it has one there.
struct ChangedPaths {
    std::unordered_set<std::string> paths;
    std::unordered_map<std::string, std::string> entries;
    std::unordered_map<std::string, std::string> parent_entries;  // "MODE ID" in its parent
    std::unordered_set<std::string> added;  // the paths its parent did not have
};

// For each commit, what it changed, restricted to `files` (path words, relative to the current
// directory) when there are any: one `git diff-tree --stdin` for all of them.
std::vector<ChangedPaths> list_changed_paths(const std::vector<BranchCommit>& commits,
                                             const std::vector<std::string>& files);

// "SHORT SUBJECT", as the tool names a commit.
std::string describe_commit(const BranchCommit& commit);

}  // namespace gvf::outcome
