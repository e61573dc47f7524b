#pragma once
// The changed line ranges of every changed file.
//
// Files keep the order in which the diff first gave them a range; ranges keep diff order and
// are never merged or sorted. Each file also keeps the mode the diff gave its new side, and the
// diff's unmerged paths (which it compares with nothing) are kept apart. Candidate selection
// removes files in place; the formatting run reads what is left.

#include <cstdint>
#include <string>
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gvf::discovery {

// One changed range of the new side: `start` counts from 1, `count` is at least 1.
struct Range {
    std::int64_t start;
    std::int64_t count;

    bool operator==(const Range&) const = default;
};

// Modes as Git writes them; 0 is a mode the diff did not give.
constexpr std::uint32_t k_symlink_mode = 0120000;
constexpr std::uint32_t k_submodule_mode = 0160000;

struct FileRanges {
    std::string file;
    std::vector<Range> ranges;
    std::uint32_t mode = 0;  // of the new side, as the diff gives it

    bool operator==(const FileRanges&) const = default;
};

class ChangedLines {
public:
    // Adds a range to `file`; `mode` is recorded when this creates the file's entry.
    void add_range(const std::string& file, Range range, std::uint32_t mode = 0);
    void add_unmerged(std::string file) { m_unmerged.push_back(std::move(file)); }

    // Removes every file for which `should_remove(entry)` is true.
    template <typename Predicate>
    void remove_if(Predicate should_remove)
    {
        // In place, keeping the order, so that no second list of the entries is ever held.
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [&](const FileRanges& entry) { return should_remove(entry); }),
                        m_entries.end());
        rebuild_index();
    }

    bool contains(const std::string& file) const { return find(file) != nullptr; }
    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    std::vector<std::string> names() const;

    const std::vector<FileRanges>& entries() const { return m_entries; }
    // The paths the diff reported as unmerged, in its order; they have no entry.
    const std::vector<std::string>& unmerged() const { return m_unmerged; }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    void rebuild_index();
    FileRanges* find(std::string_view file);
    const FileRanges* find(std::string_view file) const;

    std::vector<FileRanges> m_entries;
    // Entry positions by the hash of their name: the names themselves are held once, in the
    // entries (a name-keyed map would hold each a second time).
    std::unordered_multimap<std::size_t, std::size_t> m_index;
    std::vector<std::string> m_unmerged;
};

}  // namespace gvf::discovery
