#pragma once
// The mode of each candidate file in the state being formatted.
//
// From a tree (the formatted commit, or the unformatted tree when the file system's executable
// bits are not trusted): one `git ls-tree -z` over all candidates, with literal path specs;
// from the index: the user's staged entries; from the working tree: the file system, following
// symbolic links. A mode is written as "0" and its octal digits, as an index record wants it.

#include "trees/staged_entries.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gvf::trees {

class FileModes {
public:
    static FileModes of_working_tree();
    // `staged` must outlive the result.
    static FileModes of_index(const StagedEntries& staged);
    static FileModes of_tree(const std::string& tree, const std::vector<std::string>& filenames);

    // The mode text of `filename`, or nothing with `problem` saying why (for the caller to
    // report when it is this file's turn).
    std::optional<std::string> find_mode_text(const std::string& filename, std::string& problem) const;

    // Adds the entries of one `ls-tree -z` listing; for tests.
    void add_tree_listing(std::string_view listing);

private:
    enum class Source { working_tree, index, tree };
    Source m_source = Source::working_tree;
    const StagedEntries* m_staged = nullptr;
    std::unordered_map<std::string, std::string> m_tree_modes;
};

// "0" followed by the octal digits of the first word of `entry`, or nothing when it has none.
std::optional<std::string> mode_text_of_entry(std::string_view entry);

}  // namespace gvf::trees
