/*
 * Turns a failure into text on standard error and then a thrown `FatalStop`: the message is
 * written first, before unwinding runs the destructors of the scopes it leaves.
 */
#include "commands/fatal.hpp"

#include "commands/output.hpp"

#include <string>

namespace gvf::commands {

void fatal_stop(int status)
{
    throw FatalStop{status};
}

void die(std::string_view message)
{
    std::string line = "error: ";
    line += message;
    write_error_line(line);
    fatal_stop(2);
}

void write_hint(std::string_view hint)
{
    std::string line = "hint: ";
    line += hint;
    write_error_line(line);
}

void die(std::string_view message, std::string_view hint)
{
    std::string line = "error: ";
    line += message;
    write_error_line(line);
    write_hint(hint);
    fatal_stop(2);
}

}  // namespace gvf::commands
