/*
 * Keeps scratch data in a file without a name, reached only through descriptors. Those handed out
 * share one offset with `m_fd`, so the order is to write first and call `rewound` last; `copy_to`
 * reads by position and can come in between.
 */
#include "commands/temporary_file.hpp"

#include "commands/fatal.hpp"
#include "commands/portability.hpp"
#include "commands/signals.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace gvf::commands {

TemporaryFile::TemporaryFile()
{
    const char* directory = std::getenv("TMPDIR");
    std::string pattern = std::string(directory != nullptr && *directory != '\0' ? directory : "/tmp") +
                          "/git-varn-format-XXXXXX";
    // Made and unlinked with interrupts held back, so that no signal can leave it behind.
    block_interrupts();
    m_fd = Fd(make_cloexec_temporary_file(pattern.data()));
    // Saved at once, since `unlink` and the unblocking may change `errno` before the message is
    // made.
    int error = errno;
    if (m_fd.valid()) {
        unlink(pattern.c_str());
    }
    unblock_interrupts();
    if (!m_fd.valid()) {
        die("cannot create a temporary file in " + pattern + ": " + std::strerror(error));
    }
}

Fd TemporaryFile::duplicate() const
{
    // A plain `dup` would clear the close-on-exec flag, and the copy would leak into other
    // children.
    Fd copy(fcntl(m_fd.get(), F_DUPFD_CLOEXEC, 0));
    if (!copy.valid()) {
        die(std::string("cannot duplicate a descriptor: ") + std::strerror(errno));
    }
    return copy;
}

void TemporaryFile::copy_to(int target) const
{
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        // `pread` leaves the shared offset alone, so a later `append` still writes at the end.
        ssize_t got = pread(m_fd.get(), buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        write_all(target, std::string_view(buffer, static_cast<std::size_t>(got)));
        offset += got;
    }
}

void TemporaryFile::append(std::string_view text)
{
    if (!write_all(m_fd.get(), text)) {
        die(std::string("cannot write a temporary file: ") + std::strerror(errno));
    }
}

Fd TemporaryFile::rewound() const
{
    // This moves the offset of `m_fd` as well: an `append` from here on would overwrite the
    // beginning.
    if (lseek(m_fd.get(), 0, SEEK_SET) != 0) {
        die(std::string("cannot read a temporary file: ") + std::strerror(errno));
    }
    return duplicate();
}

}  // namespace gvf::commands
