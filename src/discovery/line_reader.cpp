#include "discovery/line_reader.hpp"

#include "commands/fd.hpp"

namespace gvf::discovery {

namespace {

constexpr std::size_t k_block_size = 65536;

}  // namespace

bool LineReader::keeps_whole_line() const
{
    return m_line.compare(0, 4, "+++ ") == 0 || m_line.compare(0, 2, "@@") == 0;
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
            if (m_line.empty()) {
                return std::nullopt;
            }
            return std::string_view(m_line);
        }
        std::string_view rest = std::string_view(m_block).substr(m_position);
        std::size_t newline = rest.find('\n');
        std::size_t length = newline == std::string_view::npos ? rest.size() : newline + 1;
        if (m_line.empty() && !truncated && newline != std::string_view::npos) {
            // The whole line is in the block: no copy needed.
            m_position += length;
            return rest.substr(0, length);
        }
        if (!truncated) {
            m_line.append(rest.substr(0, length));
            if (m_line.size() > k_kept_prefix && !keeps_whole_line()) {
                // Keep the prefix and the terminator only.
                m_line.resize(k_kept_prefix);
                truncated = true;
            }
        }
        m_position += length;
        if (newline != std::string_view::npos) {
            if (truncated) {
                m_line += '\n';
            }
            return std::string_view(m_line);
        }
    }
}

}  // namespace gvf::discovery
