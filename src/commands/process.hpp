#pragma once
// Starting a child process and waiting for it.
//
// A `Process` is started from its words (never through a shell; a first word without "/" is
// looked up on PATH) and owns the child until it has been waited for. A child the tool does not
// wait for itself (the run is stopping) is ended by the destructor, or with others as a set by
// `end_processes`: the tool's pipe ends are closed, SIGTERM goes to every child at once, and
// SIGKILL to those still running when one shared deadline of 2 seconds has passed; so a child is
// always reaped, and soon, before the scope that started it (the temporary index above all) is
// left. A formatter runs in a process group of its own, which is signalled as a whole (a
// wrapper script's own children end with it); every other child stays in the tool's group, the
// terminal's, so that the terminal's keys, and the terminal itself, reach it as they reach the
// tool. Each standard stream is inherited, a new pipe whose
// other end the `Process` keeps, a new pipe closed at once (an empty input), or a descriptor
// handed over, such as another child's output. The tool's copy of a handed-over descriptor is
// closed as soon as the child has started.
//
// A program that cannot be started is a fatal stop: with `missing_message` when the executable
// does not exist and that message is set, else with a message naming the command. It comes from
// the constructor, or, for a child started on a `ChildStarter`'s threads, from `wait`.

#include "commands/environment.hpp"
#include "commands/fd.hpp"

#include <memory>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace gvf::commands {

class ChildStart;
class ChildStarter;

using Command = std::vector<std::string>;

class StreamSpec {
public:
    enum class Kind { inherit, pipe, empty_input, descriptor };

    static StreamSpec inherit() { return StreamSpec(Kind::inherit); }
    static StreamSpec pipe() { return StreamSpec(Kind::pipe); }
    static StreamSpec empty_input() { return StreamSpec(Kind::empty_input); }
    static StreamSpec descriptor(Fd fd)
    {
        StreamSpec stream(Kind::descriptor);
        stream.m_fd = std::move(fd);
        return stream;
    }

    Kind kind() const { return m_kind; }
    Fd& fd() { return m_fd; }

private:
    explicit StreamSpec(Kind kind) : m_kind(kind) {}
    Kind m_kind;
    Fd m_fd;
};

struct SpawnOptions {
    StreamSpec in = StreamSpec::inherit();
    StreamSpec out = StreamSpec::inherit();
    StreamSpec err = StreamSpec::inherit();
    const Environment* env = nullptr;  // nullptr: the tool's environment
    std::string missing_message;
    std::string missing_hint;          // shown after `missing_message`, when set
    bool interactive = false;          // uses the terminal: may be stopped for touching it from the background
    // A formatter (an outside program, perhaps a wrapper of several) leads a process group of
    // its own, signalled and ended as a whole. Every other child stays in the tool's group, the
    // terminal's, so that a Git filter that asks on the terminal (a pass-phrase) is not stopped.
    bool own_group = false;
    // Never ended by the tool: neither the interrupt handler nor the watchdog signals it, so that
    // a step that must not be cut in two (a branch moved and its index brought along) runs to its
    // end even when the tool itself is killed. Its owner still waits for it.
    bool left_to_finish = false;
    // Started on the starter's threads instead of this one; the environment must then stay
    // alive until the child has started (until `wait`, say).
    ChildStarter* starter = nullptr;
};

class Process {
public:
    Process(Command command, SpawnOptions options);
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&&) = delete;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    const Command& command() const { return m_command; }

    // The tool's ends of the pipes asked for; invalid for the other kinds.
    Fd& input() { return m_input; }
    Fd& output() { return m_output; }
    Fd& error() { return m_error; }

    // Waits for the child (once; later calls return the same status): its exit code, or the
    // negated number of the signal that ended it. A wait that fails is a fatal stop.
    int wait();

    // Whether the child has ended, without waiting and without reaping it. A child that has
    // ended may still have left a process of its own holding its pipes open: once it has ended,
    // what its pipes hold is all of its output.
    bool has_ended() noexcept;

private:
    friend void end_processes(std::span<Process* const> processes) noexcept;

    // Waits for the start to be made, if it is not, and takes its result: false when the child
    // could not be started.
    bool settle_start() noexcept;
    void close_pipes() noexcept;
    void signal(int signal_number) const noexcept;
    // Reaps the ended child (what is left of its own group goes with SIGKILL); false, with errno
    // set, when the wait fails.
    bool reap(int& raw_status) noexcept;

    Command m_command;
    std::unique_ptr<ChildStart> m_start;  // until the child runs; kept when it could not start
    ChildStarter* m_starter = nullptr;    // where the start was handed over
    pid_t m_pid = -1;
    bool m_own_group = false;
    bool m_waited = false;
    bool m_ended = false;
    int m_status = 0;
    Fd m_input;
    Fd m_output;
    Fd m_error;
};

// Ends the children of `processes` that have not been waited for, all at once, as the destructor
// ends one; those already waited for are left as they are.
void end_processes(std::span<Process* const> processes) noexcept;

// The exit status of a raw wait status: the exit code, or minus the signal number.
int decode_wait_status(int raw_status);

// Makes sure descriptors 0, 1 and 2 are open, so that no pipe of the tool takes their place.
void ensure_standard_descriptors();

}  // namespace gvf::commands
