#pragma once
// The journal of the temporary names a run creates in the working tree, so that a later run
// removes what a killed one left there, and nothing else.
//
// The journal is one file in the repository directory, used only under the repository lock
// (trees/repository_lock.hpp), so no two runs share it. Each name is appended (relative to the
// top level, ended by a NUL) before the file of that name is created, and `clear` removes the
// journal once the run has moved or removed every file it names. A run that could not clean up
// (killed by SIGKILL, say) leaves the journal behind; opening it then removes each name it lists
// that is still a regular file whose name has the shape of the tool's own temporary names.
// A file the journal does not name is never removed, whatever its name looks like. Once a run
// begins to swap its files with their targets, a file it named may hold what its target held
// (the old file kept for putting back); it says so with a mark in the journal (an empty name),
// and the files of a journal that has it are handed to the caller to decide on instead. There
// is no fsync: the journal must outlive a killed process, not a power cut.
//
// The journal is opened, written and cleared in the top level of the working tree.

#include "commands/fd.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::commands {

extern const std::string_view k_journal_basename;

class NameJournal {
public:
    // Whether a name is one of the tool's own temporary names, so that a leftover may go.
    using Recognise = std::function<bool(std::string_view name)>;

    // Given the leftovers of a run killed after its mark, which may hold what their targets
    // held: removes those that may go.
    using DecideOnOldFiles = std::function<void(const std::vector<std::string>& names)>;

    // The journal `path`; the leftovers of a run that could not clean up are dealt with first.
    NameJournal(std::string path, const Recognise& own_name, const DecideOnOldFiles& decide);
    NameJournal(const NameJournal&) = delete;
    NameJournal& operator=(const NameJournal&) = delete;

    // Appends `name` before the file is made; a failure ends the run.
    void record(std::string_view name);

    // Appends the mark: from here on the files named may hold what their targets held.
    void mark_swapping();

    // Removes the journal: every name it held is gone or moved. Never fails: a journal left
    // behind only names files that are gone.
    void clear() noexcept;

private:
    void open_for_appending();

    std::string m_path;
    Fd m_fd;
};

}  // namespace gvf::commands
