/*
 * Splits a descriptor's bytes into lines, refilling one block whenever it is used up. A line that
 * lies whole in the block is returned as a view into it, uncut; one that crosses blocks is
 * gathered in `m_line`, where the length limit applies. Either buffer may change on the next call,
 * which is why a returned view lasts only until then.
 */
#include "discovery/line_reader.hpp"

#include "commands/fd.hpp"

#include <array>

namespace gvf::discovery {

namespace {

constexpr std::size_t k_block_size = 65536;

constexpr std::array<std::string_view, 4> k_whole_line_starts = {"+++ ", "@@", "index ", "* Unmerged path "};

}  // namespace

std::size_t LineReader::kept_length() const
{
    if (!m_cuts_lines) {
        return std::string::npos;
    }
    // A first piece shorter than a marker gets the short limit, which does no harm: the piece is
    // below that limit too, and the choice is made again after the next append.
    for (std::string_view start : k_whole_line_starts) {
        if (m_line.compare(0, start.size(), start) == 0) {
            return k_longest_kept_line;
        }
    }
    return k_kept_prefix;
}

bool LineReader::fill()
{
    if (m_at_end) {
        return false;
    }
    m_block.resize(k_block_size);
    std::size_t got = commands::read_some(m_fd, m_block.data(), m_block.size());
    m_block.resize(got);
    m_position = 0;
    if (got == 0) {
        m_at_end = true;
    }
    return got != 0;
}

std::optional<std::string_view> LineReader::next_line()
{
    m_line.clear();
    bool truncated = false;
    for (;;) {
        if (m_position == m_block.size() && !fill()) {
            // Input that ends without a terminator still yields its last line, as it stands; the
            // call after that finds nothing gathered and reports the end.
            if (m_line.empty()) {
                return std::nullopt;
            }
            return std::string_view(m_line);
        }
        std::string_view rest = std::string_view(m_block).substr(m_position);
        std::size_t end = rest.find(m_terminator);
        std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
        if (m_line.empty() && !truncated && end != std::string_view::npos) {
            // The whole line is in the block: no copy needed.
            m_position += length;
            return rest.substr(0, length);
        }
        if (!truncated) {
            m_line.append(rest.substr(0, length));
            // Decided on the line's start, which may have come in an earlier block.
            std::size_t kept = kept_length();
            if (m_line.size() > kept) {
                // Keep the prefix and the terminator only.
                m_line.resize(kept);
                truncated = true;
            }
        }
        m_position += length;
        if (end != std::string_view::npos) {
            // A 100-byte content line split over two blocks comes back as 64 bytes and its
            // terminator, 65 in all.
            if (truncated) {
                m_line += m_terminator;
            }
            return std::string_view(m_line);
        }
    }
}

}  // namespace gvf::discovery
