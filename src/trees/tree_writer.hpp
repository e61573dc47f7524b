#pragma once
// Changing a tree through the temporary index.
//
// A `TreeWriter` runs `git update-index --add -z MODE` in a temporary index scope, which may hold
// a tree already, takes records one at a time, and `finish` closes the update process's input,
// checks its status and takes the tree id from `git write-tree` in the same scope; so it makes a
// tree that is another with some entries added or replaced. (A tree of given entries alone needs
// no index: see tree_maker.hpp.) The writer must be destroyed, its child reaped, before the
// scope deletes the temporary index.

#include "commands/process.hpp"
#include "trees/temporary_index.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace gvf::trees {

class TreeWriter {
public:
    TreeWriter(const TemporaryIndexScope& scope, const std::string& mode);

    // Writes one record and its NUL; false when the update process has gone (its status, checked
    // by `finish`, then tells why).
    bool add(std::string_view record);

    // Ends the input, checks the update process and returns the id of the index's tree.
    std::string finish();

private:
    const TemporaryIndexScope& m_scope;
    commands::Process m_update;
};

// Runs `feed` with a writer on an empty temporary index and returns the tree of what it added.
std::string create_tree(const std::string& mode, const std::function<void(TreeWriter&)>& feed);

}  // namespace gvf::trees
