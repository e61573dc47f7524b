#pragma once
// New contents for working-tree files, written in full before any file is replaced.
//
// `add` writes a file's new content to a temporary file in the target's own directory (so that
// `rename` can move it over the target in one step), named in the journal of the run's temporary
// names (commands/name_journal.hpp) before it is made, and given what the target has besides
// its bytes: permission bits, owner, group, extended attributes (see file_properties.hpp; a new
// file gets what a checkout gives the entry's mode). Only when every file has been written does
// `replace_all` move each over its target, so each file is either its old or its new content,
// never a torn mix. A failure while writing replaces nothing: the run stops with
// "no file was changed: cannot write NAME: REASON". Temporary files not moved are removed by the
// destructor, and by the interrupt handler if a signal ends the run; what a killed run left is
// removed by the next one that writes, through the journal. Made at the top level of the working
// tree, under the repository lock.
//
// The targets are the caller's, by position: a temporary file's name is the target's with a
// marker and a random end, so only that end is held for each file.

#include "commands/name_journal.hpp"
#include "commands/signals.hpp"
#include "outcome/file_properties.hpp"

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
    // piece. A target that a rename could not replace (a mount point, an immutable file), or whose
    // hard links it would split unless `in_place_if_linked`, stops the run first.
    using Writer = std::function<void(std::string_view piece)>;
    struct NewFile {
        ModeRule mode;
        bool in_place_if_linked = false;  // a target of several links is written in place
    };
    void add(std::size_t position, const NewFile& how, const std::function<void(const Writer&)>& produce);

    // Moves every written file over its target, in the order they were added, then copies the
    // new content into each target written in place (which is then neither its old nor its new
    // content while it is copied). Called with
    // interrupts held back (`commands::HeldInterrupts`), so that a signal cannot leave some
    // files replaced and others not.
    void replace_all();

    std::size_t size() const { return m_files.size(); }

    void remove_after_signal() const noexcept override;

    // The length of a temporary file name's random end.
    static constexpr std::size_t k_random_length = 6;

private:
    struct File {
        std::size_t position;
        char random[k_random_length];
        bool moved;     // over its target
        bool in_place;  // the target keeps its inode: its hard links are kept
    };

    std::string temporary_path(const File& file) const;
    bool check_replaceable(const std::string& target, const struct stat& status, bool in_place_if_linked);
    void write_in_place(const File& file, const std::string& changed_already);

    TargetAt m_target_at;
    commands::NameJournal m_journal;
    PropertyCopier m_properties;
    std::vector<File> m_files;
};

}  // namespace gvf::outcome
