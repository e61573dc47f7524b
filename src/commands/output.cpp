#include "commands/output.hpp"

#include <cstdio>

namespace gvf::commands {

namespace {

bool g_status_line_open = false;

void put(std::FILE* stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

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
    put(stdout, line);
    std::fputc('\n', stdout);
}

void write_error_line(std::string_view line)
{
    begin_error_output();
    put(stderr, line);
    std::fputc('\n', stderr);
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

void flush_output()
{
    std::fflush(stdout);
    std::fflush(stderr);
}

}  // namespace gvf::commands
