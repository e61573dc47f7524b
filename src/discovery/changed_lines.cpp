#include "discovery/changed_lines.hpp"

#include <functional>

namespace gvf::discovery {

namespace {

std::size_t name_hash(std::string_view name)
{
    return std::hash<std::string_view>{}(name);
}

}  // namespace

void ChangedLines::add_range(const std::string& file, Range range, std::uint32_t mode)
{
    // A diff names each file once, so the last entry is nearly always the one.
    FileRanges* entry = !m_entries.empty() && m_entries.back().file == file ? &m_entries.back() : find(file);
    if (entry == nullptr) {
        m_index.emplace(name_hash(file), m_entries.size());
        m_entries.push_back(FileRanges{file, {}, mode});
        entry = &m_entries.back();
    }
    entry->ranges.push_back(range);
}

const FileRanges* ChangedLines::find(std::string_view file) const
{
    auto [first, last] = m_index.equal_range(name_hash(file));
    for (auto candidate = first; candidate != last; ++candidate) {
        if (m_entries[candidate->second].file == file) {
            return &m_entries[candidate->second];
        }
    }
    return nullptr;
}

FileRanges* ChangedLines::find(std::string_view file)
{
    return const_cast<FileRanges*>(std::as_const(*this).find(file));
}

std::vector<std::string> ChangedLines::names() const
{
    std::vector<std::string> names;
    names.reserve(m_entries.size());
    for (const FileRanges& entry : m_entries) {
        names.push_back(entry.file);
    }
    return names;
}

void ChangedLines::rebuild_index()
{
    m_index.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_index.emplace(name_hash(m_entries[i].file), i);
    }
}

}  // namespace gvf::discovery
