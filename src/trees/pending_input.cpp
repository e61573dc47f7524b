/*
 * Sends queued text down a pipe in pieces: m_offset marks how much of m_text has gone, and each
 * call resumes from there without blocking.
 */
#include "trees/pending_input.hpp"

#include "commands/fatal.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace gvf::trees {

namespace {

// EWOULDBLOCK may be EAGAIN or another number.
bool would_block(int error)
{
    switch (error) {
    case EAGAIN:
        return true;
    default:
        return error == EWOULDBLOCK;
    }
}

}  // namespace

std::optional<std::size_t> write_available(int fd, std::string_view data)
{
    for (;;) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written >= 0) {
            return static_cast<std::size_t>(written);
        }
        if (would_block(errno)) {
            return 0;
        }
        // EPIPE gets here only if SIGPIPE is ignored or handled; by default that signal would end
        // the process first.
        if (errno == EPIPE) {
            return std::nullopt;
        }
        if (errno != EINTR) {
            commands::die(std::string("cannot write to a child process: ") + std::strerror(errno));
        }
    }
}

bool PendingInput::write_to(int fd)
{
    std::optional<std::size_t> written = write_available(fd, std::string_view(m_text).substr(m_offset));
    if (!written) {
        m_text.clear();
        m_offset = 0;
        return false;
    }
    m_offset += *written;
    if (m_offset == m_text.size()) {
        m_text.clear();
        // Erasing moves the unsent tail, so it waits for a large sent part: with 100000 bytes
        // queued, 60000 sent stays put, 70000 sent moves 30000 to the front.
        m_offset = 0;
    } else if (m_offset > 65536 && m_offset > m_text.size() / 2) {
        m_text.erase(0, m_offset);
        m_offset = 0;
    }
    return true;
}

}  // namespace gvf::trees
