#pragma once
// One wait for several descriptors at once.
//
// Each round starts empty: the owners of the descriptors add what they wait for, the round
// waits until at least one is ready (interrupted waits are resumed), and each owner then looks
// at its own slots.

#include <cstddef>
#include <poll.h>
#include <vector>

namespace gvf::trees {

class PollRound {
public:
    static constexpr std::size_t k_none = static_cast<std::size_t>(-1);

    // A slot for `fd`, waiting for `events` (POLLIN, POLLOUT).
    std::size_t add(int fd, short events);
    bool empty() const { return m_fds.empty(); }

    // Waits until a slot is ready, or `timeout_ms` have passed (-1: no limit); a failure ends
    // the run.
    void wait(int timeout_ms = -1);

    // Whether the slot is ready for what it waited for, or its other end has gone; false for
    // `k_none`.
    bool ready(std::size_t slot) const;

private:
    std::vector<pollfd> m_fds;
};

}  // namespace gvf::trees
