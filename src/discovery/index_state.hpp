#pragma once
// The user's index entries that the working tree cannot be formatted for.
//
// An unmerged entry has its conflict in the working-tree file, markers and all; a skip-worktree
// entry (outside a sparse checkout) has no working-tree file the diff looked at. One
// `git ls-files -t -z` lists the whole index with a tag per entry ("M" unmerged, "S" skip-worktree,
// "H" and others for the rest): a listing of given names would cost the index's size for each
// name. It is read as it streams, keeping only the names the caller asks about, and it must run
// in the top level (names relative to it) with the user's index in force.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace gvf::discovery {

class IndexStates {
public:
    // Lists the index, keeping the entries of the names for which `wanted(name)` is true.
    static IndexStates read(const std::function<bool(const std::string&)>& wanted);

    bool is_unmerged(const std::string& name) const { return m_unmerged.count(name) != 0; }
    bool is_skip_worktree(const std::string& name) const { return m_skip_worktree.count(name) != 0; }

    // Adds one record of the listing, "TAG NAME" without its NUL; for tests.
    void add_record(std::string_view record, const std::function<bool(const std::string&)>& wanted);

private:
    std::unordered_set<std::string> m_unmerged;
    std::unordered_set<std::string> m_skip_worktree;
};

}  // namespace gvf::discovery
