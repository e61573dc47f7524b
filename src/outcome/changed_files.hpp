#pragma once
// The files the formatting changed, with what each holds before and after.
//
// One `git diff-tree -r -z --diff-filter=M OLD NEW` in the raw format lists, for every file the
// formatter modified, the blob of the unformatted tree, the formatted blob and its mode. Names are
// relative to the top level and keep Git's order.
//
// A change can hold a hundred thousand files, so each file's record (its name, both ids and the
// mode) is kept once, in blocks of text that never move, and read as `ChangedFile` views.

#include "commands/process.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::outcome {

// One changed file, as a view into the `ChangedFiles` that holds it.
struct ChangedFile {
    std::string_view name;
    std::string_view old_blob;
    std::string_view new_blob;
    std::string_view new_mode;  // octal, as Git writes it: "100644", "100755"
};

class ChangedFiles {
public:
    void add(std::string_view name, std::string_view old_blob, std::string_view new_blob, std::string_view new_mode);

    // Removes every file for which `should_remove(ChangedFile)` is true, keeping the order.
    template <typename Predicate>
    void remove_if(Predicate should_remove)
    {
        std::size_t kept = 0;
        for (const Entry& entry : m_entries) {
            if (!should_remove(view(entry))) {
                m_entries[kept++] = entry;
            }
        }
        m_entries.resize(kept);
    }

    ChangedFile operator[](std::size_t position) const { return view(m_entries[position]); }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

private:
    struct Entry {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t name_size;
        std::uint8_t old_size;
        std::uint8_t new_size;
        std::uint8_t mode_size;
    };

    ChangedFile view(const Entry& entry) const;

    std::vector<std::string> m_blocks;  // each reserved once, so that no view moves
    std::vector<Entry> m_entries;
};

ChangedFiles read_changed_files(const std::string& old_tree, const std::string& new_tree);

// The records of one raw `-z` listing (":OLDMODE NEWMODE OLDID NEWID STATUS" NUL "NAME" NUL ...).
ChangedFiles parse_raw_diff(std::string_view listing);

// Runs `command`, which prints such a listing, and hands each record and its name to `take` as
// they stream, so that a listing of a large change is never held whole.
void for_each_raw_record(const commands::Command& command,
                         const std::function<void(std::string_view record, std::string_view name)>& take);

}  // namespace gvf::outcome
