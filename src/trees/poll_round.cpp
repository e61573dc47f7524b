/*
 * Collects descriptors for one `poll` call and answers by slot number, which is the descriptor's
 * index in m_fds.
 */
#include "trees/poll_round.hpp"

#include "commands/fatal.hpp"

#include <cerrno>
#include <cstring>
#include <string>

namespace gvf::trees {

std::size_t PollRound::add(int fd, short events)
{
    m_fds.push_back(pollfd{fd, events, 0});
    return m_fds.size() - 1;
}

void PollRound::wait(int timeout_ms)
{
    while (poll(m_fds.data(), m_fds.size(), timeout_ms) < 0) {
        if (errno != EINTR) {
            commands::die(std::string("cannot wait for a child process: ") + std::strerror(errno));
        }
    }
}

bool PollRound::ready(std::size_t slot) const
{
    // The system sets POLLHUP and POLLERR unasked, hence the test for a nonzero value. After a
    // timeout no slot is ready.
    return slot != k_none && slot < m_fds.size() && m_fds[slot].revents != 0;
}

}  // namespace gvf::trees
