#pragma once
// The position of each candidate file in `changed_lines`, found by its name.
//
// Listings that Git prints for the candidates name them again; this maps such a name back to
// the candidate without a second copy of any name, through the table of positions that
// `changed_lines` keeps (which must outlive the index).

#include "discovery/changed_lines.hpp"

#include <optional>
#include <string_view>

namespace gvf::trees {

class NameIndex {
public:
    explicit NameIndex(const discovery::ChangedLines& files) : m_files(files) {}

    std::optional<std::size_t> find(std::string_view name) const { return m_files.position_of(name); }

private:
    const discovery::ChangedLines& m_files;
};

}  // namespace gvf::trees
