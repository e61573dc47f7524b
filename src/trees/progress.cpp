/*
 * Writes a status line as work advances, holding back output that would come too early or too
 * often. `update` records the count and may skip the write; `finish` therefore writes the last
 * recorded count once more before it closes the line.
 */
#include "trees/progress.hpp"

#include "commands/output.hpp"

#include <unistd.h>

namespace gvf::trees {

namespace {

constexpr auto k_delay = std::chrono::seconds(1);
constexpr auto k_refresh = std::chrono::milliseconds(200);

int percent_of(std::size_t done, std::size_t total)
{
    // Rounds down, so 199 of 200 gives 99 and 100 waits for the last item. A total of 0 counts as
    // complete, which also avoids dividing by zero.
    return total == 0 ? 100 : static_cast<int>(done * 100 / total);
}

// The counter's text for `done` of `total`, without the line control characters.
std::string line_text(const std::string& title, std::size_t done, std::size_t total)
{
    return title + ": " + std::to_string(percent_of(done, total)) + "% (" + std::to_string(done) + "/" +
           std::to_string(total) + ")";
}

}  // namespace

Progress::Progress(std::string title, std::size_t total, int verbosity)
    : m_title(std::move(title)),
      m_total(total),
      m_enabled(verbosity >= 0 && isatty(2) == 1),
      m_start(std::chrono::steady_clock::now())
{
}

Progress::~Progress()
{
    if (!m_finished) {
        commands::end_status_line("");
    }
}

void Progress::update(std::size_t done)
{
    m_done = done;
    if (!m_enabled) {
        return;
    }
    auto now = std::chrono::steady_clock::now();
    if (now - m_start < k_delay) {
        return;
    }
    int percent = percent_of(done, m_total);
    // A new percentage is written at once; an unchanged one only after 200 ms, to refresh the
    // count.
    if (m_shown && percent == m_last_percent && now - m_last_write < k_refresh) {
        return;
    }
    commands::write_status_line(line_text(m_title, done, m_total));
    m_shown = true;
    m_last_percent = percent;
    m_last_write = now;
}

void Progress::finish()
{
    if (m_shown && !m_finished) {
        commands::write_status_line(line_text(m_title, m_done, m_total));
        commands::end_status_line(", done.");
    }
    m_finished = true;
}

}  // namespace gvf::trees
