#pragma once
// An anonymous temporary file: created in TMPDIR (else /tmp) and unlinked at once, so that it
// lives exactly as long as its descriptor and never outlives the tool, however it ends.

#include "commands/fd.hpp"

#include <string_view>

namespace gvf::commands {

class TemporaryFile {
public:
    TemporaryFile();

    // A new close-on-exec descriptor for the same open file, to hand to a child.
    Fd duplicate() const;

    // Writes everything written to the file so far to `target`.
    void copy_to(int target) const;

    // Adds `text` at the end of the file.
    void append(std::string_view text);

    // A new close-on-exec descriptor that reads the file from its start, to hand to a child as
    // its input. It shares the file's offset: nothing is appended after it is taken.
    Fd rewound() const;

private:
    Fd m_fd;
};

}  // namespace gvf::commands
