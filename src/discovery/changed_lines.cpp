#include "discovery/changed_lines.hpp"

namespace gvf::discovery {

void ChangedLines::add_range(const std::string& file, Range range, std::uint32_t mode)
{
    auto [found, inserted] = m_index.try_emplace(file, m_entries.size());
    if (inserted) {
        m_entries.push_back(FileRanges{file, {}, mode});
    }
    m_entries[found->second].ranges.push_back(range);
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
        m_index.emplace(m_entries[i].file, i);
    }
}

}  // namespace gvf::discovery
