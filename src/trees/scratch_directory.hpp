#pragma once
// A private directory for files that a Git child must open by name.
//
// The directory is "varn-format-blobs" in the repository directory, beside the temporary index,
// created afresh (readable by the user alone) and removed with everything in it when the object
// goes out of scope, or by the interrupt handler when a signal ends the run (see signals.hpp).
// What a run killed by SIGKILL leaves is removed when the next run creates the directory, since
// the run holds the repository lock (repository_lock.hpp) and no other run can own it then. Its
// files are named by a number the owner chooses; each is created afresh and removed when it is
// done with.

#include "commands/fd.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace gvf::trees {

extern const std::string_view k_scratch_basename;

class ScratchDirectory {
public:
    // In `git_dir`, the repository directory (`commands::git_dir`).
    explicit ScratchDirectory(const std::string& git_dir);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string file_path(std::size_t number) const;

    // A new file `number`, open for writing; a failure ends the run.
    commands::Fd create(std::size_t number) const;
    void remove(std::size_t number) const;

private:
    std::string m_path;
};

}  // namespace gvf::trees
