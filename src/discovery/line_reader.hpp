#pragma once
// Lines from a descriptor, read in blocks as they arrive.
//
// Each line keeps its terminator. A reader of diff lines (the default) bounds its memory by the
// block size and the longest line it must keep whole: lines that can name a file ("+++ ",
// "* Unmerged path "), open a hunk ("@@") or give a mode ("index ") are kept whole up to
// `k_longest_kept_line`, and every other line is cut after its first bytes, which is all the diff
// parser looks at. A reader of records (`whole_records`) splits at another terminator, such as
// the NUL of a `-z` listing, and keeps every record whole.

#include <optional>
#include <string>
#include <string_view>

namespace gvf::discovery {

class LineReader {
public:
    explicit LineReader(int fd) : m_fd(fd) {}

    static LineReader whole_records(int fd, char terminator)
    {
        LineReader reader(fd);
        reader.m_terminator = terminator;
        reader.m_cuts_lines = false;
        return reader;
    }

    // The next line, valid until the next call; nothing at the end of input.
    std::optional<std::string_view> next_line();

    static constexpr std::size_t k_kept_prefix = 64;
    // No file header is this long; a longer line can only be content and is cut like any other.
    static constexpr std::size_t k_longest_kept_line = std::size_t{1} << 20;

private:
    std::size_t kept_length() const;
    bool fill();

    int m_fd;
    char m_terminator = '\n';
    bool m_cuts_lines = true;
    std::string m_block;
    std::size_t m_position = 0;
    std::string m_line;
    bool m_at_end = false;
};

}  // namespace gvf::discovery
