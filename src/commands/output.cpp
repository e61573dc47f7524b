#include "commands/output.hpp"

#include <cstdio>

namespace gvf::commands {

namespace {

void put(std::FILE* stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

}  // namespace

void write_line(std::string_view line)
{
    put(stdout, line);
    std::fputc('\n', stdout);
}

void write_error_line(std::string_view line)
{
    std::fflush(stdout);
    put(stderr, line);
    std::fputc('\n', stderr);
}

void write_error(std::string_view text)
{
    std::fflush(stdout);
    put(stderr, text);
}

void flush_output()
{
    std::fflush(stdout);
    std::fflush(stderr);
}

}  // namespace gvf::commands
