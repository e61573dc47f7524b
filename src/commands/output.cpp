/*
 * Carries the tool's lines to the two standard streams and keeps their order when lines, a
 * progress counter and a child's raw output mix. File-wide flags choose the stream a line goes to
 * and remember whether a status line still lacks its newline. Errors of buffered output are looked
 * at only in `flush_output`, which has to run before bytes reach descriptor 1 by another way, as
 * `copy_to_standard_output` sees to.
 */
#include "commands/output.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/text.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace gvf::commands {

namespace {

bool g_status_line_open = false;
bool g_quote_high_bytes = true;
bool g_verbose_to_standard_error = false;
bool g_lines_to_standard_error = false;

void put(std::FILE* stream, std::string_view text)
{
    // The result is not looked at here: stdio keeps a failed write in the stream's error flag,
    // which `flush_output` reads for standard output.
    std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

std::string display_name(std::string_view name)
{
    return quote_path(name, g_quote_high_bytes);
}

void set_quote_path(bool quote_high_bytes)
{
    g_quote_high_bytes = quote_high_bytes;
}

void begin_error_output()
{
    std::fflush(stdout);
    if (g_status_line_open) {
        std::fputc('\n', stderr);
        g_status_line_open = false;
    }
}

void write_line(std::string_view line)
{
    if (g_lines_to_standard_error) {
        write_error_line(line);
        return;
    }
    put(stdout, line);
    std::fputc('\n', stdout);
}

void write_error_line(std::string_view line)
{
    begin_error_output();
    put(stderr, line);
    std::fputc('\n', stderr);
}

void write_verbose_line(std::string_view line)
{
    if (g_verbose_to_standard_error) {
        write_error_line(line);
    } else {
        write_line(line);
    }
}

void send_verbose_lines_to_standard_error()
{
    g_verbose_to_standard_error = true;
}

void send_all_lines_to_standard_error()
{
    g_verbose_to_standard_error = true;
    g_lines_to_standard_error = true;
}

void write_status_line(std::string_view text)
{
    std::fflush(stdout);
    std::fputc('\r', stderr);
    put(stderr, text);
    g_status_line_open = true;
}

void end_status_line(std::string_view suffix)
{
    if (g_status_line_open) {
        put(stderr, suffix);
        std::fputc('\n', stderr);
        g_status_line_open = false;
    }
}

namespace {

bool g_output_failed = false;

[[noreturn]] void stop_for_output_error(int error)
{
    // Set before the run is ended, so that a flush made while it stops does not report the failure
    // again. For EPIPE the status is 128 + 13 = 141.
    g_output_failed = true;
    if (error == EPIPE) {
        fatal_stop(128 + SIGPIPE);
    }
    die(std::string("cannot write to standard output: ") + std::strerror(error));
}

}  // namespace

void flush_output()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        int error = errno != 0 ? errno : EIO;
        // The error flag is sticky: left set, it would make each later flush look like a new
        // failure.
        std::clearerr(stdout);
        if (!g_output_failed) {
            stop_for_output_error(error);
        }
    }
    std::fflush(stderr);
}

void copy_to_standard_output(int fd)
{
    flush_output();
    char buffer[65536];
    while (std::size_t got = read_some(fd, buffer, sizeof buffer)) {
        std::string_view rest(buffer, got);
        while (!rest.empty()) {
            // A write may take only a part: of 65536 bytes, 4096 taken leave 61440 for the next
            // turn. A result of 0 sets no errno, hence the EIO below.
            ssize_t written = ::write(1, rest.data(), rest.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                stop_for_output_error(written < 0 ? errno : EIO);
            }
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
    }
}

}  // namespace gvf::commands
