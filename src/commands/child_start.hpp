#pragma once
// One start of a child process, prepared on the thread that asks for it and made on that thread
// or on one of a `ChildStarter`'s.
//
// `ChildStart` holds everything the start needs (the posix_spawn file actions and attributes, the
// argument words, the environment, the child's ends of its pipes) and, once `make` has run, its
// result. `make` starts the program (searched on PATH; a program file without a "#!" line runs
// with /bin/sh, as Git and the shells run it), records the child for the interrupt handler and
// the watchdog (see signals.hpp, watchdog.hpp), closes the child's ends of the pipes, and marks
// the start done. It never throws and does nothing once the interrupt handler has begun to end
// the run. A start that failed is reported by `report_failure`, on the thread that owns the
// `Process`.

#include "commands/process.hpp"

#include <atomic>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace gvf::commands {

class ChildStart {
public:
    // Prepares the start of `command` with `options`, whose streams hand their descriptors over:
    // `keep` receives the tool's ends of new pipes (input, output, error). The words are not
    // copied (a command can hold a hundred thousand names): `command` must stay where it is, or
    // be moved as a whole, until the start is made. A failure to prepare is a fatal stop.
    ChildStart(Command& command, SpawnOptions& options, Fd keep[3]);
    ~ChildStart();
    ChildStart(const ChildStart&) = delete;
    ChildStart& operator=(const ChildStart&) = delete;

    void make() noexcept;
    // Marks a start that will not be made as failed, as a start refused while the run is being
    // ended by a signal is.
    void cancel() noexcept;

    // Waits until `make` has run: the child's pid, or -1 when it could not be started.
    pid_t wait_until_made() const noexcept;
    bool made() const noexcept { return m_made.load(); }
    int error() const { return m_error; }

    // The fatal stop for a start of `command` that failed with `error()`.
    [[noreturn]] void report_failure(const Command& command) const;

private:
    std::vector<char*> m_argv;
    char* const* m_envp;
    bool m_own_group;
    bool m_left_to_finish;
    std::string m_missing_message;
    std::string m_missing_hint;
    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
    Fd m_child_ends[3];
    pid_t m_pid = -1;
    int m_error = 0;
    std::atomic<bool> m_made{false};
};

}  // namespace gvf::commands
