#pragma once
// A one-line progress counter on standard error, in the way Git shows its own.
//
// Shown only when standard error is a terminal, the verbosity is 0 or more and the work has
// taken longer than about a second; rewritten in place and ended with ", done." when finished.

#include <chrono>
#include <string>

namespace gvf::trees {

class Progress {
public:
    Progress(std::string title, std::size_t total, int verbosity);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void update(std::size_t done);
    // Ends the line after the last update; a progress that was never shown writes nothing.
    void finish();

private:
    std::string m_title;
    std::size_t m_total;
    bool m_enabled;
    bool m_shown = false;
    bool m_finished = false;
    std::size_t m_done = 0;
    int m_last_percent = -1;
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_last_write;
};

}  // namespace gvf::trees
