#pragma once
// Interrupts: the children to end and the file to remove when the tool is stopped by a signal.
//
// `install_interrupt_handlers` (once, from the entry point) makes SIGINT, SIGTERM and SIGHUP
// end every child recorded here, wait for each, delete the path set by
// `set_interrupt_cleanup_path`, and then end the tool by the same signal. The handler does only
// async-signal-safe work on state prepared beforehand.
//
// Children are recorded between `block_interrupts` and `unblock_interrupts`, so that a signal
// cannot arrive between the start of a child and its recording. SIGPIPE is ignored for the
// whole run: a child that stops reading becomes a reported failure, not a silent death.

#include <string>
#include <csignal>
#include <sys/types.h>

namespace gvf::commands {

void install_interrupt_handlers();

// The signal mask the tool had before it blocked anything; children start with it.
const sigset_t& original_signal_mask();

void block_interrupts();
void unblock_interrupts();

// Both are called with interrupts blocked.
void record_child(pid_t pid);
void forget_child(pid_t pid);

// The file to delete (with its ".lock") if a signal ends the run; an empty path clears it.
void set_interrupt_cleanup_path(const std::string& path);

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
