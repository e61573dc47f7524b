/*
 * Passes descriptors between owners and bytes through pipes. Failed reads, writes and pipe setup
 * become fatal stops, except for the outcomes a caller has to act on: a reader that is gone, end
 * of input, and no data yet. Reads and writes cut short by a signal are retried here, so callers
 * never handle EINTR.
 */
#include "commands/fd.hpp"

#include "commands/fatal.hpp"
#include "commands/portability.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace gvf::commands {

Fd& Fd::operator=(Fd&& other) noexcept
{
    // Without this test a move onto itself would close the descriptor and then take back -1.
    if (this != &other) {
        close();
        m_fd = other.release();
    }
    return *this;
}

int Fd::release()
{
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

void Fd::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

Pipe make_pipe()
{
    int ends[2];
    if (make_cloexec_pipe(ends) != 0) {
        die(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    return Pipe{Fd(ends[0]), Fd(ends[1])};
}

void set_nonblocking(int fd)
{
    // The flags are read first so that O_NONBLOCK is added to those already set.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        die(std::string("cannot set up a pipe: ") + std::strerror(errno));
    }
}

bool write_all(int fd, std::string_view data)
{
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EPIPE) {
                return false;
            }
            die(std::string("cannot write to a child process: ") + std::strerror(errno));
        }
        // A write may take only part: when 4 of 10 bytes went, the other 6 go round again.
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::size_t read_some(int fd, char* buffer, std::size_t capacity)
{
    for (;;) {
        ssize_t got = ::read(fd, buffer, capacity);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            die(std::string("cannot read from a child process: ") + std::strerror(errno));
        }
    }
}

std::optional<std::size_t> read_available(int fd, char* buffer, std::size_t capacity)
{
    for (;;) {
        ssize_t got = ::read(fd, buffer, capacity);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        // EAGAIN means the pipe is empty but can still be written to; a result of 0 means that no
        // more will come.
        if (errno == EAGAIN) {
            return std::nullopt;
        }
        if (errno != EINTR) {
            die(std::string("cannot read from a child process: ") + std::strerror(errno));
        }
    }
}

std::string read_all(int fd)
{
    std::string text;
    char buffer[65536];
    while (std::size_t got = read_some(fd, buffer, sizeof buffer)) {
        text.append(buffer, got);
    }
    return text;
}

}  // namespace gvf::commands
