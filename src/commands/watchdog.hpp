#pragma once
// A second process that ends the run's children when the tool dies, however it dies.
//
// `start_watchdog` (once, from the entry point, before any other thread exists) forks a small
// process into a process group of its own, outside the tool's, so that a signal sent to the
// tool's group (`timeout -s KILL`) does not reach it. It holds the read end of a pipe whose write
// end only the tool holds (close-on-exec, so no child inherits it), and the tool tells it, as
// they come and go, every child (a formatter by its process group, any other child by its pid),
// every file the interrupt handler would remove, and the directory whose lock guards those files.
// When the pipe reaches its end the tool has ended. After an ordinary end, or a signal the tool
// handled, it has said that nothing is left (`forget_everything_watched`) and the watchdog just
// exits. Otherwise (SIGKILL, a crash) the watchdog sends SIGTERM to every child still named,
// SIGKILL to what is left 2 seconds later, and, when it can take the repository lock at once,
// removes the files; when another run holds the lock, that run has removed them already.
//
// A plain child is signalled only while it is still in the tool's process group, so that a pid
// taken by another process since is left alone. Messages are small writes to a pipe, atomic
// between threads; every call is made with interrupts blocked (see signals.hpp), and those that
// name a path only from the thread the interrupt handler runs on. Without a watchdog (fork
// failed, or the watchdog was killed) the calls do nothing.

#include <string>
#include <sys/types.h>

namespace gvf::commands {

void start_watchdog();

void watch_child(pid_t pid, bool own_group);
void unwatch_child(pid_t pid);

// A path relative to the current directory is made absolute first.
void watch_file(const std::string& path);
void unwatch_file(const std::string& path);
// The directory whose lock the tool holds, shared with other runs or alone.
void watch_lock_directory(const std::string& path, bool shared);

// Everything the tool asked for is done: on the tool's ordinary end and at the end of the
// interrupt handler. Async-signal-safe.
void forget_everything_watched() noexcept;

}  // namespace gvf::commands
