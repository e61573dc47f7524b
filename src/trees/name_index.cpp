/*
 * Finds a file's position by name through a hash table with linear probing that stores positions,
 * not names. A slot holds the position plus one, so that zero can mark it empty.
 */
#include "trees/name_index.hpp"

#include <functional>

namespace gvf::trees {

NameIndex::NameIndex(const discovery::ChangedLines& files) : m_files(files.entries())
{
    std::size_t capacity = 16;
    // A power of two lets the mask replace a division, and at least half the slots stay empty, so
    // every probe ends: 10 files get 32 slots.
    while (capacity < m_files.size() * 2) {
        capacity *= 2;
    }
    m_slots.assign(capacity, 0);
    m_mask = capacity - 1;
    for (std::size_t position = 0; position < m_files.size(); ++position) {
        std::size_t slot = first_slot(m_files[position].file);
        while (m_slots[slot] != 0) {
            slot = (slot + 1) & m_mask;
        }
        m_slots[slot] = static_cast<std::uint32_t>(position + 1);
    }
}

std::size_t NameIndex::first_slot(std::string_view name) const
{
    return std::hash<std::string_view>()(name) & m_mask;
}

// For a repeated name the lowest position is found, as it was inserted first.
std::optional<std::size_t> NameIndex::find(std::string_view name) const
{
    for (std::size_t slot = first_slot(name); m_slots[slot] != 0; slot = (slot + 1) & m_mask) {
        std::size_t position = m_slots[slot] - 1;
        if (m_files[position].file == name) {
            return position;
        }
    }
    return std::nullopt;
}

}  // namespace gvf::trees
