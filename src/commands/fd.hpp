#pragma once
// Owning file descriptor and close-on-exec pipes.
//
// `Fd` owns exactly one descriptor and closes it when it goes out of scope. Every pipe of the
// tool comes from `make_pipe`, whose two ends are close-on-exec: a child only ever receives the
// descriptors that are explicitly wired to its standard streams, so no child can keep another
// child's pipe open by accident (which would make the reader wait forever for end of input).

#include <optional>
#include <string>
#include <string_view>

namespace gvf::commands {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { close(); }
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();
    void close();

private:
    int m_fd = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

// A new pipe with both ends close-on-exec; a failure is a fatal stop.
Pipe make_pipe();

// Makes writes to `fd` return at once with what the reader takes; a failure is a fatal stop.
void set_nonblocking(int fd);

// Writes all of `data`; returns false when the reader has gone away (EPIPE), so that the
// caller can report the reader's own status instead. Other write errors are a fatal stop.
bool write_all(int fd, std::string_view data);

// Reads up to `capacity` bytes, retrying interrupted calls; 0 means end of input.
std::size_t read_some(int fd, char* buffer, std::size_t capacity);

// Reads what a non-blocking `fd` holds now: the number of bytes (0 at end of input), or nothing
// when it holds none yet.
std::optional<std::size_t> read_available(int fd, char* buffer, std::size_t capacity);

// Reads everything until end of input.
std::string read_all(int fd);

}  // namespace gvf::commands
