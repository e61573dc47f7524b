#pragma once
// An anonymous temporary file: created in TMPDIR (else /tmp) and unlinked at once, so that it
// lives exactly as long as its descriptor and never outlives the tool, however it ends.

#include "commands/fd.hpp"

namespace gvf::commands {

class TemporaryFile {
public:
    TemporaryFile();

    // A new close-on-exec descriptor for the same open file, to hand to a child.
    Fd duplicate() const;

    // Writes everything written to the file so far to `target`.
    void copy_to(int target) const;

private:
    Fd m_fd;
};

}  // namespace gvf::commands
