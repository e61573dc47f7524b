#pragma once
// The user's index entries whose working-tree file the diff does not describe.
//
// An unmerged entry has its conflict in the working-tree file, markers and all; a skip-worktree
// entry (outside a sparse checkout) has no working-tree file the diff looked at; an entry marked
// assume-unchanged (`git update-index --assume-unchanged`, or added under `core.ignoreStat`) is
// taken by the diff to be its working-tree file, whatever that file holds now. One
// `git ls-files -t -v -z` tells them all ("M" unmerged, "S" skip-worktree, a lower-case tag
// assume-unchanged). `read` lists the whole index, read as it streams, keeping only the names the
// caller asks about; `of` names the files when they are few (a listing of given names costs the
// index's size for each name) and lists the whole index for many. Both run in the top level
// (names relative to it) with the user's index in force.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace gvf::discovery {

class IndexStates {
public:
    // Lists the index, keeping the entries of the names for which `wanted(name)` is true.
    static IndexStates read(const std::function<bool(const std::string&)>& wanted);

    // The entries of `names`.
    static IndexStates of(const std::vector<std::string>& names);

    bool is_unmerged(const std::string& name) const { return m_unmerged.count(name) != 0; }
    bool is_skip_worktree(const std::string& name) const { return m_skip_worktree.count(name) != 0; }
    bool is_assumed_unchanged(const std::string& name) const { return m_assumed_unchanged.count(name) != 0; }

    // Adds one record of the listing, "TAG NAME" without its NUL; for tests.
    void add_record(std::string_view record, const std::function<bool(const std::string&)>& wanted);

private:
    std::unordered_set<std::string> m_unmerged;
    std::unordered_set<std::string> m_skip_worktree;
    std::unordered_set<std::string> m_assumed_unchanged;
};

}  // namespace gvf::discovery
