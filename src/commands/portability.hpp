#pragma once
// The few system calls whose best form is not in POSIX, each behind one function.
//
// Where the build found the system's own call (pipe2, mkostemp) it is used: it sets
// close-on-exec in the same step that makes the descriptor. Elsewhere, or when the build is
// configured with GVF_FORCE_POSIX, the POSIX call is followed by fcntl(FD_CLOEXEC). The gap
// between the two steps is harmless here because the tool starts children from one thread
// only: no child can be started while a descriptor is still without the flag.
//
// The environment is read through `process_environment`, which declares `environ` itself as
// POSIX asks, since not every system's <unistd.h> does.

#include <string_view>

namespace gvf::commands {

// pipe() with both ends close-on-exec: 0, or -1 with errno set and nothing left open.
int make_cloexec_pipe(int ends[2]);

// mkstemp() with a close-on-exec descriptor: the descriptor, or -1 with errno set and no file
// left behind.
int make_cloexec_temporary_file(char* pattern);

// The process environment, a NULL-terminated array of "NAME=value" entries.
char** process_environment();

// The forms this build uses, for example "pipe2 mkostemp" or "pipe+fcntl mkstemp+fcntl".
std::string_view system_call_forms();

}  // namespace gvf::commands
