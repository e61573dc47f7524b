#pragma once
// A private directory for files that a Git child must open by name.
//
// Made with mkdtemp in TMPDIR (else /tmp) when it is created and removed with everything in it
// when it goes out of scope, on every way out but a signal (the files are then left for the
// system's cleaning of its temporary directory). Its files are named by a number the owner
// chooses; each is created afresh, readable by the user alone, and removed when it is done with.

#include "commands/fd.hpp"

#include <cstddef>
#include <string>

namespace gvf::trees {

class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return m_path; }
    std::string file_path(std::size_t number) const;

    // A new file `number`, open for writing; a failure ends the run.
    commands::Fd create(std::size_t number) const;
    void remove(std::size_t number) const;

private:
    std::string m_path;
};

}  // namespace gvf::trees
