#include "commands/child_starter.hpp"

#include "commands/child_start.hpp"
#include "commands/signals.hpp"

#include <algorithm>

namespace gvf::commands {

namespace {

// A start keeps its thread for a fraction of the time a formatter runs (a quarter with the
// fastest formatter on an idle machine, more on a busy one): one thread for every two jobs keeps
// the jobs filled, and a few more than 8 gained nothing measurable.
constexpr std::size_t k_most_threads = 8;
constexpr std::size_t k_fewest_children = 32;

}  // namespace

std::size_t starting_threads(std::size_t jobs, std::size_t children)
{
    if (jobs <= 1 || children < k_fewest_children) {
        return 0;
    }
    return std::clamp<std::size_t>(jobs / 2, 1, k_most_threads);
}

ChildStarter::ChildStarter(std::size_t threads)
{
    // A thread starts with the mask of the one that makes it: the interrupts are blocked in it
    // from its first instruction.
    HeldInterrupts held;
    m_threads.reserve(threads);
    try {
        for (std::size_t i = 0; i < threads; ++i) {
            m_threads.emplace_back([this] { run(); });
        }
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_waiting.notify_all();
        for (std::thread& thread : m_threads) {
            thread.join();
        }
        throw;
    }
}

ChildStarter::~ChildStarter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
    }
    m_waiting.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

void ChildStarter::hand_over(ChildStart& start)
{
    if (m_threads.empty()) {
        start.make();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_starts.push_back(&start);
    }
    m_waiting.notify_one();
}

bool ChildStarter::withdraw(ChildStart& start) noexcept
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = std::find(m_starts.begin(), m_starts.end(), &start);
        if (found == m_starts.end()) {
            return false;
        }
        m_starts.erase(found);
    }
    start.cancel();
    return true;
}

void ChildStarter::run() noexcept
{
    // Never let through on this thread: every unblock here matches a block of its own.
    block_interrupts();
    for (;;) {
        ChildStart* start = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_waiting.wait(lock, [this] { return m_closing || !m_starts.empty(); });
            if (m_starts.empty()) {
                return;
            }
            start = m_starts.front();
            m_starts.pop_front();
        }
        start->make();
    }
}

}  // namespace gvf::commands
