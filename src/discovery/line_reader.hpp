#pragma once
// Lines from a descriptor, read in blocks as they arrive.
//
// Each line keeps its terminator. Memory is bounded by the block size and the longest line it
// must keep whole: lines that can name a file ("+++ ") or open a hunk ("@@") are kept whole, and
// every other line is cut after its first bytes, which is all the diff parser looks at.

#include <optional>
#include <string>
#include <string_view>

namespace gvf::discovery {

class LineReader {
public:
    explicit LineReader(int fd) : m_fd(fd) {}

    // The next line, valid until the next call; nothing at the end of input.
    std::optional<std::string_view> next_line();

    static constexpr std::size_t k_kept_prefix = 64;

private:
    bool keeps_whole_line() const;
    bool fill();

    int m_fd;
    std::string m_block;
    std::size_t m_position = 0;
    std::string m_line;
    bool m_at_end = false;
};

}  // namespace gvf::discovery
