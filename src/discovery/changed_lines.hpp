#pragma once
// The changed line ranges of every changed file.
//
// Files keep the order in which the diff first gave them a range; ranges keep diff order and
// are never merged or sorted. Each file also keeps the mode the diff gave its new side, and the
// diff's unmerged paths (which it compares with nothing) are kept apart. Candidate selection
// removes files in place; the formatting run reads what is left.
//
// A change can name a hundred thousand files, so each name is held once: every name in one
// string, every range in one array, every object id in one string, an entry of offsets into
// them a file, and a table of entry positions by the hash of their names. Files are read as `FileRanges` views into that store,
// valid until the next change of the `ChangedLines`.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::discovery {

// One changed range of the new side: `start` counts from 1, `count` is at least 1. A hunk that
// only deleted lines gives the line before the deletion (`count` 1) and `only_deleted`: nothing
// of that line changed, the change lies between it and the next one.
struct Range {
    std::int64_t start;
    std::int64_t count;
    bool only_deleted = false;

    bool operator==(const Range&) const = default;
};

// Modes as Git writes them; 0 is a mode the diff did not give.
constexpr std::uint32_t k_symlink_mode = 0120000;
constexpr std::uint32_t k_submodule_mode = 0160000;

// One file of the change, as a view into the `ChangedLines` that holds it.
struct FileRanges {
    std::string_view file;
    std::span<const Range> ranges;
    std::uint32_t mode = 0;  // of the new side, as the diff gives it
    std::string_view id;     // the new side's object id as the diff printed it; empty: none given
};

// A file of the change as a value of its own (to compare or keep beyond the `ChangedLines`).
struct FileRangesCopy {
    std::string file;
    std::vector<Range> ranges;
    std::uint32_t mode = 0;
    std::string id = {};

    bool operator==(const FileRangesCopy&) const = default;
};

class ChangedLines {
public:
    class Iterator;

    // Adds a range to `file`; `mode` and `id` are recorded when this creates the file's entry.
    void add_range(std::string_view file, Range range, std::uint32_t mode = 0, std::string_view id = {});
    // Adds `file` as an entry of its own even when it is listed already: another version of it
    // (a later commit's), with its own ranges, mode and id. `position_of` then finds one of its
    // entries, so a caller that lists a file twice reads them by position.
    void add_version(std::string_view file, std::span<const Range> ranges, std::uint32_t mode, std::string_view id);
    void add_unmerged(std::string file) { m_unmerged.push_back(std::move(file)); }
    // Gives the file at `position` its object id (one of the length every id of the change has).
    void set_id(std::size_t position, std::string_view id);

    // Whether an added line of the change looks like a conflict marker ("<<<<<<< ", "=======",
    // ">>>>>>> ", "||||||| " at the start of a line, of any marker size from 7 on).
    void note_conflict_marker() { m_conflict_marker_seen = true; }
    bool conflict_marker_seen() const { return m_conflict_marker_seen; }

    // Removes every file for which `should_remove(FileRanges)` is true, keeping the order.
    template <typename Predicate>
    void remove_if(Predicate should_remove)
    {
        // In place, so that no second list of the entries is ever held; the names and ranges of
        // removed files stay in the store unused.
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [&](const Entry& entry) { return should_remove(view(entry)); }),
                        m_entries.end());
        rebuild_index();
    }

    std::optional<std::size_t> position_of(std::string_view file) const;
    bool contains(std::string_view file) const { return position_of(file).has_value(); }
    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    FileRanges operator[](std::size_t position) const { return view(m_entries[position]); }
    Iterator begin() const;
    Iterator end() const;

    std::vector<std::string> names() const;
    std::vector<FileRangesCopy> copies() const;
    // The paths the diff reported as unmerged, in its order; they have no entry.
    const std::vector<std::string>& unmerged() const { return m_unmerged; }

private:
    static constexpr std::uint32_t k_no_id = 0xFFFFFFFF;

    struct Entry {
        std::size_t name_begin;
        std::size_t ranges_begin;
        std::uint32_t name_size;
        std::uint32_t range_count;
        std::uint32_t mode;
        std::uint32_t id_slot;  // its id's place in `m_ids`, in ids; `k_no_id`: none
    };

    FileRanges view(const Entry& entry) const;
    void index_entry(std::size_t position);
    void rebuild_index();
    std::size_t first_slot(std::string_view file) const;

    std::uint32_t store_id(std::string_view id);

    std::string m_names;
    std::string m_ids;  // every id of the same length, one after the other
    std::size_t m_id_length = 0;
    bool m_conflict_marker_seen = false;
    std::vector<Range> m_ranges;
    std::vector<Entry> m_entries;
    // Open addressing: an entry's position + 1 in each used slot, 0 in a free one; at most half
    // of the slots are used.
    std::vector<std::uint32_t> m_slots;
    std::vector<std::string> m_unmerged;
};

class ChangedLines::Iterator {
public:
    using value_type = FileRanges;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Iterator(const ChangedLines* lines, std::size_t position) : m_lines(lines), m_position(position) {}

    FileRanges operator*() const { return (*m_lines)[m_position]; }
    Iterator& operator++()
    {
        ++m_position;
        return *this;
    }
    Iterator operator++(int)
    {
        Iterator before = *this;
        ++m_position;
        return before;
    }
    bool operator==(const Iterator& other) const { return m_position == other.m_position; }

private:
    const ChangedLines* m_lines = nullptr;
    std::size_t m_position = 0;
};

inline ChangedLines::Iterator ChangedLines::begin() const { return Iterator(this, 0); }
inline ChangedLines::Iterator ChangedLines::end() const { return Iterator(this, m_entries.size()); }

}  // namespace gvf::discovery
