/*
 * Turns Git's raw diff records into a compact, indexable list of files. Records arrive either as a
 * whole listing, through `parse_raw_diff`, or streamed from a process, through
 * `for_each_raw_record`; on both ways into a `ChangedFiles`, `add_record` checks the shape and
 * `add` packs the texts into shared blocks. An `Entry` holds just a block number, an offset and
 * lengths, from which `view` rebuilds the fields. The views point into the blocks, so they last no
 * longer than the list that holds them.
 */
#include "outcome/changed_files.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "trees/record_reader.hpp"

#include <algorithm>
#include <limits>

namespace gvf::outcome {

namespace {

constexpr std::size_t k_block_size = 1 << 20;

// One raw record and its name, added to `files`.
void add_record(ChangedFiles& files, std::string_view record, std::string_view name)
{
    std::vector<std::string_view> fields = commands::split_text(record, ' ');
    if (record.empty() || record.front() != ':' || fields.size() < 5) {
        commands::die("unexpected output of `git diff-tree`: " + std::string(record));
    }
    // In ":100644 100755 A1 B2 M" the fields 2, 3 and 1 are the old id, the new id and the new
    // mode; the old mode is not kept.
    files.add(name, fields[2], fields[3], fields[1]);
}

}  // namespace

void ChangedFiles::add(std::string_view name, std::string_view old_blob, std::string_view new_blob,
                       std::string_view new_mode)
{
    constexpr std::size_t k_most_short = std::numeric_limits<std::uint8_t>::max();
    // These limits match the integer widths in `Entry`. A longer text would be cut by the casts
    // below, and `view` would then split the block in the wrong places.
    if (old_blob.size() > k_most_short || new_blob.size() > k_most_short || new_mode.size() > k_most_short ||
        name.size() > std::numeric_limits<std::uint32_t>::max() / 2 ||
        m_blocks.size() >= std::numeric_limits<std::uint32_t>::max()) {
        commands::die("unexpected output of `git diff-tree`: a record too large");
    }
    std::size_t size = name.size() + old_blob.size() + new_blob.size() + new_mode.size();
    // A block takes a record only if it fits the capacity left, so appending never reallocates the
    // text that earlier views point to. A record larger than `k_block_size` gets a block of its
    // own size.
    if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < size) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(std::max(size, k_block_size));
    }
    std::string& block = m_blocks.back();
    Entry entry{static_cast<std::uint32_t>(m_blocks.size() - 1), static_cast<std::uint32_t>(block.size()),
                static_cast<std::uint32_t>(name.size()), static_cast<std::uint8_t>(old_blob.size()),
                static_cast<std::uint8_t>(new_blob.size()), static_cast<std::uint8_t>(new_mode.size())};
    block.append(name);
    block.append(old_blob);
    block.append(new_blob);
    block.append(new_mode);
    m_entries.push_back(entry);
}

ChangedFile ChangedFiles::view(const Entry& entry) const
{
    // Takes the pieces in the order `add` appended them; the two must change together. With sizes
    // 3, 40, 40 and 6, the name is bytes 0 to 2, the old id 3 to 42, the new id 43 to 82 and the
    // mode 83 to 88.
    std::string_view text = std::string_view(m_blocks[entry.block]).substr(entry.offset);
    ChangedFile file;
    file.name = text.substr(0, entry.name_size);
    text.remove_prefix(entry.name_size);
    file.old_blob = text.substr(0, entry.old_size);
    text.remove_prefix(entry.old_size);
    file.new_blob = text.substr(0, entry.new_size);
    text.remove_prefix(entry.new_size);
    file.new_mode = text.substr(0, entry.mode_size);
    return file;
}

ChangedFiles parse_raw_diff(std::string_view listing)
{
    std::vector<std::string_view> pieces = commands::split_text(listing, '\0');
    ChangedFiles files;
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        add_record(files, pieces[i], pieces[i + 1]);
    }
    return files;
}

void for_each_raw_record(const commands::Command& command,
                         const std::function<void(std::string_view record, std::string_view name)>& take)
{
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::empty_input();
    spawn.out = commands::StreamSpec::pipe();
    commands::Process listing(command, std::move(spawn));
    std::string record;
    bool have_record = false;
    trees::for_each_record(listing.output().get(), '\0', [&](std::string_view piece) {
        if (!have_record) {
            // Copied into a string because it has to last until the next piece, after this call
            // has returned.
            record = piece;
            have_record = true;
            return;
        }
        have_record = false;
        take(record, piece);
    });
    listing.output().close();
    // The status is known only after the records were handed out, so `take` may have seen part of
    // a listing by the time a failure stops the run.
    if (int status = listing.wait(); status != 0) {
        commands::die(commands::command_returned(listing.command(), status));
    }
}

ChangedFiles read_changed_files(const std::string& old_tree, const std::string& new_tree)
{
    ChangedFiles files;
    for_each_raw_record(commands::git_command({"diff-tree", "--diff-filter=M", "-r", "-z", old_tree, new_tree}),
                        [&](std::string_view record, std::string_view name) { add_record(files, record, name); });
    return files;
}

}  // namespace gvf::outcome
