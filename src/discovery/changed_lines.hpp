#pragma once
// The changed line ranges of every changed file.
//
// Files keep the order in which the diff first gave them a range; ranges keep diff order and
// are never merged or sorted. Candidate selection removes files in place; the formatting run
// reads what is left.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace gvf::discovery {

// One changed range of the new side: `start` counts from 1, `count` is at least 1.
struct Range {
    std::int64_t start;
    std::int64_t count;

    bool operator==(const Range&) const = default;
};

struct FileRanges {
    std::string file;
    std::vector<Range> ranges;

    bool operator==(const FileRanges&) const = default;
};

class ChangedLines {
public:
    void add_range(const std::string& file, Range range);

    // Removes every file for which `should_remove(name)` is true.
    template <typename Predicate>
    void remove_if(Predicate should_remove)
    {
        std::vector<FileRanges> kept;
        for (FileRanges& entry : m_entries) {
            if (!should_remove(entry.file)) {
                kept.push_back(std::move(entry));
            }
        }
        m_entries = std::move(kept);
        rebuild_index();
    }

    bool contains(const std::string& file) const { return m_index.count(file) != 0; }
    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    std::vector<std::string> names() const;

    const std::vector<FileRanges>& entries() const { return m_entries; }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    void rebuild_index();

    std::vector<FileRanges> m_entries;
    std::unordered_map<std::string, std::size_t> m_index;
};

}  // namespace gvf::discovery
