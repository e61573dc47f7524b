/*
 * Cuts a descriptor's bytes into records: `fill` appends one read to the buffer and `next` hands
 * out views into it by moving m_begin forward.
 */
#include "trees/record_reader.hpp"

#include "commands/fd.hpp"

namespace gvf::trees {

namespace {

constexpr std::size_t k_read_size = 65536;

}  // namespace

bool RecordReader::fill()
{
    if (m_at_end) {
        return false;
    }
    // Drops what was handed out and moves an unfinished record to the front, which invalidates
    // earlier views.
    m_buffer.erase(0, m_begin);
    m_begin = 0;
    std::size_t kept = m_buffer.size();
    m_buffer.resize(kept + k_read_size);
    std::size_t got = commands::read_some(m_fd, m_buffer.data() + kept, k_read_size);
    m_buffer.resize(kept + got);
    m_at_end = got == 0;
    return !m_at_end;
}

std::optional<std::string_view> RecordReader::next()
{
    // With input "a\n" there is one record: nothing remains after the delimiter, so no empty
    // record follows.
    if (m_begin == m_buffer.size()) {
        return std::nullopt;
    }
    std::string_view rest = std::string_view(m_buffer).substr(m_begin);
    std::size_t end = rest.find(m_delimiter);
    if (end == std::string_view::npos) {
        if (!m_at_end) {
            return std::nullopt;
        }
        m_begin = m_buffer.size();
        return rest;
    }
    m_begin += end + 1;
    return rest.substr(0, end);
}

void for_each_record(int fd, char delimiter, const std::function<void(std::string_view)>& take)
{
    RecordReader reader(fd, delimiter);
    for (;;) {
        while (std::optional<std::string_view> record = reader.next()) {
            take(*record);
        }
        // Tested only after `next` has run dry, so the `fill` that meets the end is followed by
        // one more pass for an unterminated record.
        if (reader.at_end()) {
            return;
        }
        reader.fill();
    }
}

}  // namespace gvf::trees
