#pragma once
// The mode of each candidate file in the state being formatted.
//
// In the two-commit mode the modes come from one `git ls-tree -z` of the commit over all
// candidates (literal path specs); in the staged mode from the user's index entries; in the
// working-tree mode from the file system, following symbolic links. A mode is written as "0"
// and its octal digits, as an index record wants it.

#include "trees/staged_entries.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gvf::trees {

class FileModes {
public:
    // `revision`: absent for the working tree, empty for the index, else a commit word.
    static FileModes read(const std::vector<std::string>& filenames, const std::optional<std::string>& revision,
                          const StagedEntries* staged);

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
