#pragma once
// Reading a child's output one record at a time.
//
// Records end with a delimiter (NUL for Git's -z listings, newline for line output); the last
// one may lack it. The reader keeps only what it has read and not yet handed out, so a listing
// of any length passes through a buffer the size of its longest record. A view returned by
// `next` stays valid until the next `fill`.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gvf::trees {

class RecordReader {
public:
    RecordReader(int fd, char delimiter) : m_fd(fd), m_delimiter(delimiter) {}

    // Reads once (waiting until the descriptor has something, unless it is non-blocking and
    // polled as readable); false at the end of the input.
    bool fill();

    // The next whole record without its delimiter, or nothing when more must be read first. At
    // the end of the input an unterminated last record is handed out too.
    std::optional<std::string_view> next();

    bool at_end() const { return m_at_end; }

private:
    int m_fd;
    char m_delimiter;
    std::string m_buffer;
    std::size_t m_begin = 0;
    bool m_at_end = false;
};

// Every record of `fd` until its end, in order.
void for_each_record(int fd, char delimiter, const std::function<void(std::string_view)>& take);

}  // namespace gvf::trees
