/*
 * Keeps the names, ranges and object ids of changed files in shared buffers, with one small entry
 * per file holding offsets into them. A hash table of entry positions finds a file by name;
 * `add_range` looks there before it adds an entry, while `add_version` adds one without looking.
 * What `view` returns points into the buffers, so a later addition can leave it dangling.
 */
#include "discovery/changed_lines.hpp"

#include "commands/fatal.hpp"

#include <functional>
#include <limits>

namespace gvf::discovery {

namespace {

// Half the 32-bit range, so that a position plus one still fits a table slot.
constexpr std::size_t k_most_files = std::numeric_limits<std::uint32_t>::max() / 2;

std::uint32_t narrow(std::size_t value)
{
    if (value > std::numeric_limits<std::uint32_t>::max()) {
        commands::die("a changed file name or range list is too large");
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

// Ids lie end to end without separators, so the first one fixes the length for all. With 40-digit
// ids the third gets slot 2 and starts at byte 80. An empty id takes no space and gives `k_no_id`,
// a value no real slot may reach.
std::uint32_t ChangedLines::store_id(std::string_view id)
{
    if (id.empty()) {
        return k_no_id;
    }
    if (m_id_length == 0) {
        m_id_length = id.size();
    }
    if (id.size() != m_id_length) {
        commands::die("unexpected object id \"" + std::string(id) + "\" in Git's diff");
    }
    std::size_t slot = m_ids.size() / m_id_length;
    if (slot >= k_no_id) {
        commands::die("too many changed files");
    }
    m_ids.append(id);
    return static_cast<std::uint32_t>(slot);
}

// An id of the usual length is overwritten in place. An empty `id` leaves the entry without one,
// and its old bytes stay in `m_ids` unused.
void ChangedLines::set_id(std::size_t position, std::string_view id)
{
    Entry& entry = m_entries[position];
    if (entry.id_slot != k_no_id && id.size() == m_id_length) {
        m_ids.replace(entry.id_slot * m_id_length, m_id_length, id);
    } else {
        entry.id_slot = store_id(id);
    }
}

// For a file that already has an entry, `mode` and `id` are ignored and only the range is added.
void ChangedLines::add_range(std::string_view file, Range range, std::uint32_t mode, std::string_view id)
{
    // A diff names each file once, so the last entry is nearly always the one.
    std::optional<std::size_t> position;
    if (!m_entries.empty() && view(m_entries.back()).file == file) {
        position = m_entries.size() - 1;
    } else {
        position = position_of(file);
    }
    if (!position) {
        if (m_entries.size() >= k_most_files) {
            commands::die("too many changed files");
        }
        m_entries.push_back(Entry{m_names.size(), m_ranges.size(), narrow(file.size()), 0, mode, store_id(id)});
        m_names.append(file);
        position = m_entries.size() - 1;
        // The name must already be in `m_names`, because indexing hashes it through `view`.
        index_entry(*position);
    }
    Entry& entry = m_entries[*position];
    if (entry.ranges_begin + entry.range_count != m_ranges.size()) {
        // Another file's ranges came in between: this file's move to the end, so that each
        // file's ranges stay together.
        std::vector<Range> moved(m_ranges.begin() + static_cast<std::ptrdiff_t>(entry.ranges_begin),
                                 m_ranges.begin() + static_cast<std::ptrdiff_t>(entry.ranges_begin + entry.range_count));
        // The ranges go through a copy because a vector cannot insert from its own elements. If A
        // has ranges 0 and 1 and B has range 2, another range for A moves A's start to 3 and lands
        // at 5; the old places 0 and 1 stay unused.
        entry.ranges_begin = m_ranges.size();
        m_ranges.insert(m_ranges.end(), moved.begin(), moved.end());
    }
    m_ranges.push_back(range);
    entry.range_count = narrow(std::size_t{entry.range_count} + 1);
}

// A name given twice gets two entries, and `position_of` finds the earlier one, since slots are
// filled in position order. `ranges` must not point into this object's own ranges, which the
// insertion may move.
void ChangedLines::add_version(std::string_view file, std::span<const Range> ranges, std::uint32_t mode,
                               std::string_view id)
{
    if (m_entries.size() >= k_most_files) {
        commands::die("too many changed files");
    }
    m_entries.push_back(Entry{m_names.size(), m_ranges.size(), narrow(file.size()), narrow(ranges.size()), mode,
                              store_id(id)});
    m_names.append(file);
    m_ranges.insert(m_ranges.end(), ranges.begin(), ranges.end());
    index_entry(m_entries.size() - 1);
}

FileRanges ChangedLines::view(const Entry& entry) const
{
    std::string_view id;
    if (entry.id_slot != k_no_id) {
        id = std::string_view(m_ids).substr(entry.id_slot * m_id_length, m_id_length);
    }
    return FileRanges{std::string_view(m_names).substr(entry.name_begin, entry.name_size),
                      std::span<const Range>(m_ranges).subspan(entry.ranges_begin, entry.range_count), entry.mode,
                      id};
}

// The mask stands in for a remainder only because the table size is a power of two: with 16 slots,
// hash 37 starts at slot 5. The table must not be empty.
std::size_t ChangedLines::first_slot(std::string_view file) const
{
    return std::hash<std::string_view>{}(file) & (m_slots.size() - 1);
}

std::optional<std::size_t> ChangedLines::position_of(std::string_view file) const
{
    if (m_slots.empty()) {
        return std::nullopt;
    }
    std::size_t mask = m_slots.size() - 1;
    // A slot holds a position plus one, and 0 means free. The search ends because at least half
    // the slots are free.
    for (std::size_t slot = first_slot(file); m_slots[slot] != 0; slot = (slot + 1) & mask) {
        std::size_t position = m_slots[slot] - 1;
        if (view(m_entries[position]).file == file) {
            return position;
        }
    }
    return std::nullopt;
}

// The entry must already be in `m_entries`: a rebuild then places it with the others, and nothing
// is left to do. Sixteen slots serve eight entries; the ninth makes the table grow to 32.
void ChangedLines::index_entry(std::size_t position)
{
    if (m_slots.size() < 2 * m_entries.size()) {
        rebuild_index();
        return;
    }
    std::size_t mask = m_slots.size() - 1;
    std::size_t slot = first_slot(view(m_entries[position]).file);
    while (m_slots[slot] != 0) {
        slot = (slot + 1) & mask;
    }
    m_slots[slot] = static_cast<std::uint32_t>(position + 1);
}

void ChangedLines::rebuild_index()
{
    std::size_t capacity = 16;
    while (capacity < 2 * m_entries.size()) {
        capacity *= 2;
    }
    m_slots.assign(capacity, 0);
    std::size_t mask = capacity - 1;
    for (std::size_t position = 0; position < m_entries.size(); ++position) {
        std::size_t slot = first_slot(view(m_entries[position]).file);
        while (m_slots[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        m_slots[slot] = static_cast<std::uint32_t>(position + 1);
    }
}

std::vector<std::string> ChangedLines::names() const
{
    std::vector<std::string> names;
    names.reserve(m_entries.size());
    for (const Entry& entry : m_entries) {
        names.emplace_back(view(entry).file);
    }
    return names;
}

// Unlike `view`, these own their text and ranges, so they stay valid when the object changes.
std::vector<FileRangesCopy> ChangedLines::copies() const
{
    std::vector<FileRangesCopy> copies;
    for (const Entry& entry : m_entries) {
        FileRanges file = view(entry);
        copies.push_back(FileRangesCopy{std::string(file.file), {file.ranges.begin(), file.ranges.end()}, file.mode,
                                        std::string(file.id)});
    }
    return copies;
}

}  // namespace gvf::discovery
