#pragma once
// What a tree is made of once some of its files are replaced: the records from which the whole
// new tree can be written, reading only the directories on the replaced files' paths.
//
// `edited_entries(read, tree, changes)` lists, for every directory of `tree` on the path of a
// change, each of its entries with its path from the top: a file or link as it is, a
// subdirectory no change goes into as one entry of its own (mode 040000, its tree's id), a
// replaced file as the change gives it; the directories on the changes' paths themselves are
// not entries, their contents are. A change whose path the tree lacks is listed too. Writing a
// tree of these records (each directory from its entries) gives `tree` with the changes in
// place. `read` gives a tree's entries (see tree_reader.hpp).

#include "trees/tree_reader.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace gvf::trees {

struct EditedEntry {
    std::uint32_t mode = 0;
    std::string id;
    std::string path;
};

// A change: the mode and id of the new file at a path.
struct FileChange {
    std::uint32_t mode = 0;
    std::string id;
};

using ReadTree = std::function<const std::vector<TreeListingEntry>&(const std::string& tree)>;

std::vector<EditedEntry> edited_entries(const ReadTree& read, const std::string& tree,
                                        const std::map<std::string, FileChange>& changes);

}  // namespace gvf::trees
