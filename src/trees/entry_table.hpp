#pragma once
// What the user's index or a tree holds for each candidate file: its mode, object id and stage.
//
// `of_index` lists the candidates' entries in the user's index with `git ls-files --stage -z`,
// `of_tree` those of a tree or commit with `git ls-tree -z`, with the tool's environment: for a
// few candidates by their names (taken literally, so that a name such as "a*.c" names that
// file alone, in as few calls as the argument limit allows), for many by a listing of the whole
// index or tree (see batched_listing.hpp). For an unmerged file the first entry Git lists is
// kept. The table
// holds no names: it is indexed by the candidates' positions in `changed_lines`, and its object
// ids sit side by side in one string, so that it takes a few dozen bytes a file.

#include "discovery/changed_lines.hpp"
#include "trees/name_index.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::trees {

class EntryTable {
public:
    static EntryTable of_index(const discovery::ChangedLines& files);
    static EntryTable of_tree(const std::string& tree, const discovery::ChangedLines& files);

    // A table of `count` candidates without entries, to be filled by the `add_` calls.
    explicit EntryTable(std::size_t count);

    // Adds one record of an `ls-files --stage` listing ("MODE ID STAGE\tNAME") or of an
    // `ls-tree` listing ("MODE TYPE ID\tNAME") to the candidate `names` finds for its name;
    // records of other names, and later records of a name, are left out.
    enum class Listing { index, tree };
    void add_record(const NameIndex& names, std::string_view record, Listing listing);

    bool has_entry(std::size_t position) const { return m_modes[position] != 0; }
    std::uint32_t mode(std::size_t position) const { return m_modes[position]; }
    std::string_view object_id(std::size_t position) const;
    int stage(std::size_t position) const { return m_stages[position]; }

private:
    void set(std::size_t position, std::uint32_t mode, std::string_view id, int stage);

    std::vector<std::uint32_t> m_modes;  // 0: no entry
    std::vector<std::uint8_t> m_stages;
    std::string m_ids;  // every id of the same length, as Git's ids in one repository are
    std::size_t m_id_length = 0;
};

// The octal digits of a mode word ("100644"), or nothing when it is no such word.
std::optional<std::uint32_t> parse_mode(std::string_view word);

// A mode as an index record wants it: "0" and its octal digits ("0100644").
std::string mode_text(std::uint32_t mode);

}  // namespace gvf::trees
