#pragma once
// Writing Git trees through the temporary index.
//
// `create_tree` enters a temporary index scope, starts `git update-index --add -z MODE` in it and
// hands the running `TreeWriter` to `feed`, which adds records one at a time while it may start
// other children of its own. When `feed` returns, the writer closes the update process's input,
// checks its status and takes the tree id from `git write-tree` in the same scope. Whatever
// `feed` owns is destroyed (its children reaped) as it returns or unwinds, and the update
// process is reaped right after: both before the scope deletes the temporary index.

#include "commands/process.hpp"
#include "discovery/changed_lines.hpp"
#include "trees/entry_table.hpp"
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

std::string create_tree(const std::string& mode, const std::function<void(TreeWriter&)>& feed);

// A tree of the working-tree content of the candidate files (paths relative to the top level).
std::string create_tree_from_workdir(const discovery::ChangedLines& files);

// A tree of the candidates' staged entries, as `staged` found them in the user's index; a
// candidate without an entry is left out.
std::string create_tree_from_index(const discovery::ChangedLines& files, const EntryTable& staged);

}  // namespace gvf::trees
