#pragma once
// Reading tree objects: the entries of one directory of a commit's tree.
//
// A `TreeReader` keeps one `git cat-file --batch` running and reads any number of trees with
// it, one at a time: Git prints a tree object as its entries, each "MODE NAME", a NUL and the
// raw bytes of the entry's id (as many as the repository's ids have), which `read` turns back
// into text. A tree read before is answered from memory. A failure of Git, or an object that is
// no tree, ends the run.

#include "commands/process.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::trees {

struct TreeListingEntry {
    std::uint32_t mode = 0;
    std::string name;
    std::string id;  // in hexadecimal, as Git prints ids
};

class TreeReader {
public:
    TreeReader();

    const std::vector<TreeListingEntry>& read(const std::string& tree);

    // Ends Git's input and checks how it ended.
    void finish();

private:
    std::string read_exactly(std::size_t size);
    std::string read_line();

    commands::Process m_process;
    std::string m_buffer;
    std::map<std::string, std::unique_ptr<std::vector<TreeListingEntry>>> m_read;
};

// The entries of a tree object's content; ids are `id_size` raw bytes each. Nothing for a
// content that is no tree.
std::optional<std::vector<TreeListingEntry>> parse_tree_object(std::string_view content, std::size_t id_size);

}  // namespace gvf::trees
