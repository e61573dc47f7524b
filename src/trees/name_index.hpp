#pragma once
// The position of each candidate file in `changed_lines`, found by its name.
//
// Listings that Git prints for the candidates name them again; this maps such a name back to
// the candidate without a second copy of any name: an open-addressing table of positions,
// compared against the names `changed_lines` holds (which must outlive the index).

#include "discovery/changed_lines.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace gvf::trees {

class NameIndex {
public:
    explicit NameIndex(const discovery::ChangedLines& files);

    std::optional<std::size_t> find(std::string_view name) const;

private:
    std::size_t first_slot(std::string_view name) const;

    const std::vector<discovery::FileRanges>& m_files;
    std::vector<std::uint32_t> m_slots;  // a position + 1; 0 for an empty slot
    std::size_t m_mask = 0;
};

}  // namespace gvf::trees
