#pragma once
// Threads that start children, so that many children can be starting at once.
//
// Starting a child waits until the child has executed its program, a few hundred microseconds
// (more on a busy machine) in which the thread that starts it does nothing else. A formatting
// run with many jobs starts a formatter for every file; from one thread those waits would follow
// each other and keep the jobs from being filled. A `ChildStarter` makes the starts it is handed
// (`ChildStart::make`) on a few threads of its own, in the order handed over, while the thread
// that asked goes on; a `Process` started through it (`SpawnOptions::starter`) waits for its start
// only when it needs the child (see process.hpp).
//
// The threads block the interrupts for their whole life, so that the interrupt handler only ever
// runs on the thread that owns the run's state (see signals.hpp). The destructor makes every start
// still waiting, then joins the threads.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace gvf::commands {

class ChildStart;

class ChildStarter {
public:
    explicit ChildStarter(std::size_t threads);
    ~ChildStarter();
    ChildStarter(const ChildStarter&) = delete;
    ChildStarter& operator=(const ChildStarter&) = delete;

    // Hands over a start, which must stay alive until it is made; without threads it is made here.
    void hand_over(ChildStart& start);
    std::size_t threads() const { return m_threads.size(); }

    // Takes back a start that no thread has taken yet, and cancels it: true when it did.
    bool withdraw(ChildStart& start) noexcept;

private:
    void run() noexcept;

    std::mutex m_mutex;
    std::condition_variable m_waiting;
    std::deque<ChildStart*> m_starts;
    bool m_closing = false;
    std::vector<std::thread> m_threads;
};

// The number of starting threads for `children` children, up to `jobs` at once: none for one job,
// whose formatter is the run's critical path and is best started at once by the thread that
// waits for it, and none for a few children, whose starts cost little and then come in order.
std::size_t starting_threads(std::size_t jobs, std::size_t children);

}  // namespace gvf::commands
