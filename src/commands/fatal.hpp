#pragma once
// The one way a run ends early.
//
// `FatalStop` carries the exit status and unwinds to the entry point, which makes it the
// process's exit status; every scope object on the way (the temporary index above all) cleans
// up in its destructor. It deliberately does not derive from std::exception, so that no
// generic handler can swallow it. Only the entry point catches it.

#include <string_view>

namespace gvf::commands {

struct FatalStop {
    int status;
};

// Ends the run with `status` and no message of its own.
[[noreturn]] void fatal_stop(int status = 2);

// Writes "error: " and `message` to standard error, then ends the run with status 2.
[[noreturn]] void die(std::string_view message);

// The same, followed by a line "hint: " and `hint`: what the user can do about it.
[[noreturn]] void die(std::string_view message, std::string_view hint);

// Writes "hint: " and `hint` to standard error.
void write_hint(std::string_view hint);

}  // namespace gvf::commands
