#pragma once
// New contents for working-tree files, written in full before any file is replaced, and
// replaced so that a failure leaves every file as it was.
//
// `add` writes a file's new content to a temporary file in the target's own directory (see
// temporary_names.hpp), named in the journal of the run's temporary names
// (commands/name_journal.hpp) before it is made, and gives it what the target has besides its
// bytes: permission bits, owner, group, extended attributes (file_properties.hpp; a new file
// gets what a checkout gives the entry's mode). A target that no rename could replace (a mount
// point, an immutable or append-only file, another user's file in a sticky directory) or whose
// hard links a rename would split stops the run there, before anything is replaced; with
// `in_place_if_linked` a target of several links is written in place instead. A failure while
// writing replaces nothing: "no file was changed: cannot write NAME: REASON".
//
// `replace_all` then moves each new file over its target, in the order they were added (see
// file_swap.hpp), each right after a look at its target: the target must still have the
// identity (file_identity.hpp) that `add` saw and the caller's last look took (`look_again`). A target
// that changed, or a move that fails, stops the run after the files already replaced are put
// back (the old files were kept under the temporary names), so the message can say "no file was
// changed"; only where the system cannot swap two names does it have to list the files changed
// already. The targets written in place come last, and are neither their old nor their new
// content while they are copied. Only once every file is done are the kept old files removed.
// Before the first swap the journal gets its mark: a killed run's files under temporary names
// may then be old ones, which the next run removes only when an object holds their content
// (leftover_files.hpp).
//
// Temporary files not moved are removed by the destructor (after putting back any replaced file
// whose old file is still kept), and by the interrupt handler if a signal ends the run before
// `replace_all`, which the caller runs with interrupts held back. What a killed run left is
// removed by the next one that writes, through the journal. Made at the top level of the
// working tree, under the repository lock.
//
// The targets are the caller's, by position: a temporary file's name is made from the target
// and a random end, so only that end is held for each file.

#include "commands/name_journal.hpp"
#include "commands/signals.hpp"
#include "outcome/file_properties.hpp"
#include "outcome/file_swap.hpp"
#include "outcome/temporary_names.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::outcome {

class PendingWrites final : public commands::InterruptCleanup {
public:
    // `target_at(position)`: the name of a target, valid as long as this lives.
    using TargetAt = std::function<std::string_view(std::size_t)>;
    explicit PendingWrites(TargetAt target_at);
    ~PendingWrites();
    PendingWrites(const PendingWrites&) = delete;
    PendingWrites& operator=(const PendingWrites&) = delete;

    // `produce` hands the new content of the target at `position` to the given writer piece by
    // piece.
    using Writer = std::function<void(std::string_view piece)>;
    struct NewFile {
        ModeRule mode;
        bool in_place_if_linked = false;  // a target of several links is written in place
    };
    void add(std::size_t position, const NewFile& how, const std::function<void(const Writer&)>& produce);

    // Room for `count` files, so that a large run holds no second copy of the list.
    void reserve(std::size_t count);

    // The identity of the target at `position` that the caller's last look took: false when
    // it is not the one `add` saw. The one the last look took is the one its rename needs.
    bool look_again(std::size_t position, std::uint64_t identity);

    // Replaces every target. Called with interrupts held back (`commands::HeldInterrupts`).
    // `undoable`: the way back is recorded, so a stop that leaves files changed says that
    // `--undo` puts them back.
    void replace_all(bool undoable);

    // Puts back every target replaced so far that can be: whether every one is as it was.
    bool put_everything_back() noexcept;

    std::size_t size() const { return m_files.size(); }

    void remove_after_signal() const noexcept override;

private:
    enum class State : std::uint8_t {
        written,       // the temporary file holds the new content
        kept_old,      // the target holds it, the old file is under the temporary name
        into_missing,  // the target holds it, there was no old file
        over_old,      // the target holds it, the old file is gone
        in_place,      // the target holds it, copied into its own inode
        done,          // nothing of the run's is left under the temporary name
        kept,          // the temporary name holds the old file, which could not be put back
    };
    // Twelve bytes a file; its identity is held beside it.
    struct File {
        std::uint32_t position;
        char random[k_random_length];
        bool in_place;  // the target keeps its inode, so its hard links are kept
        State state;
    };

    std::string temporary_path(const File& file) const;
    std::uint64_t identity(const File& file) const
    {
        return m_identities[static_cast<std::size_t>(&file - m_files.data())];
    }
    void check_identity(const File& file);
    void replace(File& file);
    void write_in_place(File& file);
    [[noreturn]] void stop(const std::string& message, bool hint_when_unchanged);
    // Puts back every replaced file that can be; the names of those that stay changed.
    std::string put_back() noexcept;

    TargetAt m_target_at;
    commands::NameJournal m_journal;
    PropertyCopier m_properties;
    std::vector<File> m_files;
    // Of each file's target: as `add` saw it, then as the last look saw it.
    std::vector<std::uint64_t> m_identities;
    bool m_undoable = false;
    bool m_left_changed = false;  // some target holds its new content for good
};

}  // namespace gvf::outcome
