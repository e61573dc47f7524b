#pragma once
// Signals: the children to end and the files to remove when the tool is stopped by a signal.
//
// `install_interrupt_handlers` (once, from the entry point) makes SIGINT, SIGTERM, SIGHUP and
// SIGQUIT send SIGTERM to every child recorded here (to its whole process group when it has one of its
// own), give them 2 seconds to end, then kill what is left with SIGKILL (at once when a second
// interrupt arrives meanwhile), reap them, delete the files registered for clean-up, and end the
// tool by the same signal. The handler does only async-signal-safe work on state prepared
// beforehand.
//
// The handler runs on the thread that installed it, the one that owns the run's state: every
// other thread (the child starters, child_starter.hpp) blocks the interrupts for its whole life.
// Children may be started on any thread; the handler first stops new starts and waits for those
// under way to be recorded (`begin_child_start`), so that none escapes it.
//
// Children are recorded, and clean-up files registered, with interrupts blocked, so that a signal
// never finds the lists half changed. SIGPIPE is ignored for the whole run: a child that stops
// reading becomes a reported failure, not a silent death. SIGCHLD is reset to its default, since
// a parent may hand on "ignored", which would make every wait fail. SIGTTOU is ignored, so that
// formatters, in process groups of their own, can write to the terminal even with `stty tostop`.

#include <csignal>
#include <string>
#include <sys/types.h>

namespace gvf::commands {

void install_interrupt_handlers();

// The signal mask the tool had before it blocked anything; children start with it.
const sigset_t& original_signal_mask();

// Calls nest, per thread: interrupts are let through again by the unblock that matches the
// thread's first block.
void block_interrupts();
void unblock_interrupts();

// Holds interrupts back for its lifetime: a step that must not be cut in two (the last look at
// the files and their renames). A signal that came meanwhile takes effect at the end.
class HeldInterrupts {
public:
    HeldInterrupts() { block_interrupts(); }
    ~HeldInterrupts() { unblock_interrupts(); }
    HeldInterrupts(const HeldInterrupts&) = delete;
    HeldInterrupts& operator=(const HeldInterrupts&) = delete;
};

// Around each start of a child, with interrupts blocked: false when the handler has begun to end
// the run, and the child must not be started; else `end_child_start` follows once the child has
// been recorded (or could not be started).
bool begin_child_start();
void end_child_start();

// Both are called with interrupts blocked, from any thread. `own_group`: the child leads a
// process group of its own, which is signalled as a whole.
void record_child(pid_t pid, bool own_group);
void forget_child(pid_t pid);

// A file (or an empty directory) to delete if a signal ends the run, and the end of that need;
// they are deleted in the order they were added.
void add_interrupt_cleanup(const std::string& path);
void drop_interrupt_cleanup(const std::string& path);

// Files too many to name one by one (a run can write a hundred thousand): after the single
// paths, the signal handler calls `remove_after_signal` of each registered set, which may only
// read its own memory and remove its files (no allocation, no lock). A set changes what it
// removes only with interrupts blocked.
class InterruptCleanup {
public:
    virtual void remove_after_signal() const noexcept = 0;

protected:
    ~InterruptCleanup() = default;
};
void add_interrupt_cleanup(const InterruptCleanup& files);
void drop_interrupt_cleanup(const InterruptCleanup& files);

// While an interactive child owns the terminal the tool ignores SIGINT and SIGQUIT, as
// system() does, and decides by the child's status alone.
class IgnoreTerminalInterrupts {
public:
    IgnoreTerminalInterrupts();
    ~IgnoreTerminalInterrupts();
    IgnoreTerminalInterrupts(const IgnoreTerminalInterrupts&) = delete;
    IgnoreTerminalInterrupts& operator=(const IgnoreTerminalInterrupts&) = delete;

private:
    struct ::sigaction m_old_int;
    struct ::sigaction m_old_quit;
};

}  // namespace gvf::commands
