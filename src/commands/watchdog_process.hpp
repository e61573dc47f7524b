#pragma once
// The watchdog process itself (see watchdog.hpp): forked by `start_watchdog`, it reads the tool's
// messages from `input` until the pipe ends, then ends what the tool left and exits.

#include <sys/types.h>

namespace gvf::commands {

[[noreturn]] void run_watchdog(int input, pid_t tool_group);

}  // namespace gvf::commands
