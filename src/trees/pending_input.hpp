#pragma once
// Text on its way into a child's standard input, written only as fast as the child reads.
//
// The tool's end of the pipe is non-blocking, so that a child that does not read (yet) never
// stops the tool from serving the others; what the pipe does not take stays queued here.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gvf::trees {

// Writes what the non-blocking pipe `fd` takes of `data` now: the number of bytes (0 when it is
// full), or nothing when the reader has gone. Other write errors end the run.
std::optional<std::size_t> write_available(int fd, std::string_view data);

class PendingInput {
public:
    void queue(std::string_view text) { m_text += text; }
    bool empty() const { return m_offset == m_text.size(); }
    std::size_t size() const { return m_text.size() - m_offset; }

    // Writes what `fd` takes now; false when the reader has gone (the rest is then dropped).
    bool write_to(int fd);

private:
    std::string m_text;
    std::size_t m_offset = 0;
};

}  // namespace gvf::trees
