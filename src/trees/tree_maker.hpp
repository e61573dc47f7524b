#pragma once
// Making Git trees from entry records, without an index.
//
// A `TreeMaker` keeps one `git mktree --batch -z` running (the tool's environment, in the
// current directory) and makes any number of trees with it. `make` takes the files of a tree,
// each a mode, a blob id and a path from the top level ("src/a.c"), in any order, and writes the
// tree of every directory on their paths, deepest first, one batch each (Git names each tree
// as its batch ends), so that a whole tree costs no process of its own and no index is read or
// written. Git checks that every object named exists. Paths must be unique, none a directory
// of another; a mode is 100644, 100755, 120000, 160000, or 040000 for a directory's tree kept
// as it is (other regular-file modes are made
// 100644 or 100755 by their owner's executable bit, as Git stores them).
//
// `make_tree` is the same for a single tree. A failure of Git ends the run.

#include "commands/process.hpp"
#include "trees/record_reader.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace gvf::trees {

struct TreeEntry {
    std::uint32_t mode = 0;
    std::string_view id;
    std::string_view path;
};

// The entry at a position, valid until the next call.
using EntryAt = std::function<TreeEntry(std::size_t position)>;

class TreeMaker {
public:
    TreeMaker();

    // The id of the tree of `count` files.
    std::string make(std::size_t count, const EntryAt& entry_at);

    // Ends Git's input and checks how it ended.
    void finish();

    commands::Process& child() { return m_process; }

private:
    std::string make_directory(std::span<const std::uint32_t> sorted, std::size_t prefix_length,
                               const EntryAt& entry_at);
    std::string write_batch(const std::string& records);

    commands::Process m_process;
    RecordReader m_ids;
};

std::string make_tree(std::size_t count, const EntryAt& entry_at);

// A mode as a tree stores it: 100644 or 100755 for a regular file, others as they are.
std::uint32_t tree_mode(std::uint32_t mode);

// A mode in the octal digits Git writes ("100644").
std::string mode_word(std::uint32_t mode);

}  // namespace gvf::trees
