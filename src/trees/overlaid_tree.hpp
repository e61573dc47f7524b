#pragma once
// A tree that is another one with some of its files replaced, or a tree of given files alone.
//
// `overlay_tree(tree, entries)` is the id of the tree `tree` with each entry of `entries` put in
// place of the file of the same path: the whole tree, every other file as it was. `tree_of`
// is the id of a tree holding `entries` and nothing else. Both are built in the temporary index
// (see temporary_index.hpp) through the tree writer.

#include <map>
#include <string>

namespace gvf::trees {

// Path from the top level to "MODE ID" ("100644 3b18e51...").
using TreeEntries = std::map<std::string, std::string>;

std::string overlay_tree(const std::string& tree, const TreeEntries& entries);

std::string tree_of(const TreeEntries& entries);

}  // namespace gvf::trees
