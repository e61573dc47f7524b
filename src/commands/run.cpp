/*
 * Starts a child with both output streams on pipes, collects them in one poll loop, then waits for
 * its status. `run` is `capture` followed by `checked_output`, while `StartedCapture` puts the
 * start and the collecting in separate calls. Both captures drain first and wait afterwards, since
 * a child blocked on a full pipe would never end. A child's failure status is reported in
 * `checked_output` alone; the captures hand back status and texts as they came.
 */
#include "commands/run.hpp"

#include "commands/fatal.hpp"
#include "commands/output.hpp"
#include "commands/text.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace gvf::commands {

namespace {

// Writes what the pipe takes now; a reader that has gone away gets no more input.
void write_available(Fd& fd, std::string_view& input)
{
    // The pipe is non-blocking, so a write may take only part; the view keeps the rest for the
    // next round.
    ssize_t written = ::write(fd.get(), input.data(), input.size());
    if (written >= 0) {
        input.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EPIPE) {
        // An empty view makes the drain loop close the pipe on its next round.
        input = {};
    } else if (errno != EAGAIN && errno != EINTR) {
        die(std::string("cannot write to a child process: ") + std::strerror(errno));
    }
}

// Takes what `fd` holds now, for a child that has ended while something of its own keeps the
// pipe open.
void take_what_is_there(Fd& fd, std::string& text, char* buffer, std::size_t capacity)
{
    // A process the child left behind may still hold the write end, and a blocking read would wait
    // for as long as it does.
    set_nonblocking(fd.get());
    while (std::optional<std::size_t> got = read_available(fd.get(), buffer, capacity)) {
        if (*got == 0) {
            break;
        }
        text.append(buffer, *got);
    }
    fd.close();
}

// Drains the two pipes of `process` together until both reach end of input, or the child has
// ended and they hold no more, writing `input` to its input pipe (when it has one) as it can
// take it.
CapturedOutput drain_output_and_error(Process& process, std::string_view input)
{
    // How often to look whether the child has ended while its pipes are still open.
    constexpr auto k_look_for_end = std::chrono::milliseconds(50);
    auto last_look = std::chrono::steady_clock::now();
    CapturedOutput captured;
    Fd& input_fd = process.input();
    if (input_fd.valid()) {
        // A blocking write of more than the pipe holds would stop the reading here, while the
        // child, stuck on its own full output, might never take the input.
        set_nonblocking(input_fd.get());
    }
    struct Stream {
        Fd* fd;
        std::string* text;
    };
    Stream streams[2] = {{&process.output(), &captured.out}, {&process.error(), &captured.err}};
    char buffer[65536];
    for (;;) {
        if (input_fd.valid() && input.empty()) {
            input_fd.close();
        }
        pollfd polled[3];
        // A null owner marks the entry of the input pipe.
        Stream* owners[3] = {};
        nfds_t count = 0;
        for (Stream& stream : streams) {
            if (stream.fd->valid()) {
                polled[count] = pollfd{stream.fd->get(), POLLIN, 0};
                owners[count] = &stream;
                ++count;
            }
        }
        if (count == 0 && !input_fd.valid()) {
            return captured;
        }
        if (input_fd.valid()) {
            polled[count++] = pollfd{input_fd.get(), POLLOUT, 0};
        }
        // The timeout brings the loop round even when the pipes are silent, so that the child's
        // end is noticed.
        if (poll(polled, count, static_cast<int>(k_look_for_end.count())) < 0) {
            if (errno == EINTR) {
                continue;
            }
            die(std::string("cannot wait for a child process: ") + std::strerror(errno));
        }
        if (auto now = std::chrono::steady_clock::now(); now - last_look >= k_look_for_end) {
            last_look = now;
            if (process.has_ended()) {
                // Input the child did not take is dropped; what it wrote before it ended is
                // already in the pipes.
                input_fd.close();
                for (Stream& stream : streams) {
                    if (stream.fd->valid()) {
                        take_what_is_there(*stream.fd, *stream.text, buffer, sizeof buffer);
                    }
                }
                return captured;
            }
        }
        for (nfds_t i = 0; i < count; ++i) {
            // POLLHUP and POLLERR count too: a hang-up then shows as a read of 0, and a reader
            // that has gone as EPIPE.
            if (polled[i].revents == 0) {
                continue;
            }
            if (owners[i] == nullptr) {
                write_available(input_fd, input);
                continue;
            }
            // One read for each wake-up: poll vouches only for the first, and a second could block
            // while the other stream fills.
            std::size_t got = read_some(polled[i].fd, buffer, sizeof buffer);
            if (got == 0) {
                owners[i]->fd->close();
            } else {
                owners[i]->text->append(buffer, got);
            }
        }
    }
}

}  // namespace

// Until `finish` drains the pipes, a child that writes more than they hold stands still.
StartedCapture::StartedCapture(const Command& command)
{
    SpawnOptions spawn;
    spawn.in = StreamSpec::empty_input();
    spawn.out = StreamSpec::pipe();
    spawn.err = StreamSpec::pipe();
    m_process.emplace(command, std::move(spawn));
}

CapturedRun StartedCapture::finish()
{
    // Good for one call: the drain leaves both output pipes closed.
    CapturedOutput captured = drain_output_and_error(*m_process, {});
    int status = m_process->wait();
    return CapturedRun{status, std::move(captured)};
}

CapturedRun capture(const Command& command, const RunOptions& options)
{
    SpawnOptions spawn;
    spawn.in = options.input.empty() ? StreamSpec::empty_input() : StreamSpec::pipe();
    spawn.out = StreamSpec::pipe();
    spawn.err = StreamSpec::pipe();
    spawn.env = options.env;
    spawn.missing_message = options.missing_message;
    spawn.missing_hint = options.missing_hint;
    spawn.own_group = options.own_group;
    spawn.left_to_finish = options.left_to_finish;
    Process process(command, std::move(spawn));
    CapturedOutput captured = drain_output_and_error(process, options.input);
    int status = process.wait();
    return CapturedRun{status, std::move(captured)};
}

std::string run(const Command& command, const RunOptions& options)
{
    return checked_output(command, capture(command, options), options);
}

std::string checked_output(const Command& command, const CapturedRun& result, const RunOptions& options)
{
    const auto& [status, captured] = result;
    std::string_view error_text = trim_trailing_whitespace(captured.err);
    if (status == 0) {
        if (!captured.err.empty()) {
            if (options.name_command) {
                write_error_line(describe_command(command) + " printed to stderr:");
            }
            write_error_line(error_text);
        }
        // Only line ends go, as spaces may belong to the answer: "a \r\n" gives "a ".
        return std::string(trim_line_ends(captured.out));
    }
    if (options.name_command) {
        write_error_line("error: " + command_returned(command, status));
    }
    if (!captured.err.empty()) {
        write_error_line(error_text);
    }
    fatal_stop(2);
}

}  // namespace gvf::commands
