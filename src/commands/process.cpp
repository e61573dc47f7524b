/*
 * Runs a child from its start to its reaping. The constructor makes the start at once or hands it
 * to a starter; `settle_start` then turns the pending start into a pid, and every path that needs
 * the pid goes through it first. Waiting has two steps: the end is seen with WNOWAIT, which leaves
 * a zombie that holds the pid, and only `reap` gives the pid up. `m_waited` says that no child is
 * left to signal or reap, and guards both.
 */
#include "commands/process.hpp"

#include "commands/child_start.hpp"
#include "commands/child_starter.hpp"
#include "commands/fatal.hpp"
#include "commands/git_version.hpp"
#include "commands/output.hpp"
#include "commands/portability.hpp"
#include "commands/signals.hpp"
#include "commands/text.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <chrono>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace gvf::commands {

int decode_wait_status(int raw_status)
{
    if (WIFSIGNALED(raw_status)) {
        // The sign keeps the two cases apart: a child ended by SIGTERM gives -15, one that exits
        // with 15 gives 15.
        return -WTERMSIG(raw_status);
    }
    return WEXITSTATUS(raw_status);
}

void ensure_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) < 0) {
            // `open` returns the lowest free number, and the loop goes upwards, so the new
            // descriptor lands on `fd` itself. It is opened without close-on-exec, so children
            // that inherit the stream find it open too.
            int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) {
                close(opened);
            }
        }
    }
}

Process::Process(Command command, SpawnOptions options)
    : m_command(std::move(command)), m_own_group(options.own_group)
{
    Fd kept[3];
    m_start = std::make_unique<ChildStart>(m_command, options, kept);
    m_input = std::move(kept[0]);
    m_output = std::move(kept[1]);
    m_error = std::move(kept[2]);
    // Lines still in the tool's buffers would otherwise appear after the child's own output.
    flush_output();
    if (options.starter != nullptr) {
        m_starter = options.starter;
        // The starter works on the `ChildStart` on the heap, so its address holds when this
        // `Process` is moved. A start that fails there is reported by `wait`.
        m_starter->hand_over(*m_start);
        return;
    }
    m_start->make();
    if (!settle_start()) {
        m_start->report_failure(m_command);
    }
}

bool Process::settle_start() noexcept
{
    if (m_start == nullptr) {
        return true;
    }
    m_pid = m_start->wait_until_made();
    if (m_pid < 0) {
        // Kept for `report_failure`; there is no child to wait for.
        m_waited = true;
        return false;
    }
    m_start.reset();
    return true;
}

Process::Process(Process&& other) noexcept
    : m_command(std::move(other.m_command)),
      m_start(std::move(other.m_start)),
      m_starter(other.m_starter),
      m_pid(other.m_pid),
      m_own_group(other.m_own_group),
      m_waited(other.m_waited),
      m_ended(other.m_ended),
      m_status(other.m_status),
      m_input(std::move(other.m_input)),
      m_output(std::move(other.m_output)),
      m_error(std::move(other.m_error))
{
    // With `m_waited` set, the destructor of the moved-from object leaves the child to its new
    // owner.
    other.m_pid = -1;
    other.m_waited = true;
}

Process::~Process()
{
    if (!m_waited) {
        Process* self = this;
        end_processes(std::span<Process* const>(&self, 1));
    }
    m_input.close();
    m_output.close();
    m_error.close();
}

void Process::close_pipes() noexcept
{
    m_input.close();
    m_output.close();
    m_error.close();
}

void Process::signal(int signal_number) const noexcept
{
    // The child must be settled and not yet reaped: with `m_pid` still -1, `kill(-1)` would reach
    // every process the tool may signal. A negative pid addresses the whole group.
    kill(m_own_group ? -m_pid : m_pid, signal_number);
}

bool Process::has_ended() noexcept
{
    if (m_start != nullptr) {
        if (!m_start->made()) {
            return false;
        }
        if (!settle_start()) {
            // Never started: it has nothing more to give.
            return true;
        }
    }
    if (!m_ended) {
        siginfo_t info{};
        // With WNOHANG a child still running also gives 0, but leaves `si_pid` at the 0 it was set
        // to, so the pid is compared as well.
        int result = waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT | WNOHANG);
        // A wait that fails for good can only mean the child is gone already.
        m_ended = (result == 0 && info.si_pid == m_pid) || (result != 0 && errno != EINTR);
    }
    return m_ended;
}

bool Process::reap(int& raw_status) noexcept
{
    // The child has ended but is not reaped, so its process group cannot have been taken by
    // another: what is left of it (a wrapper's background children) goes now.
    if (m_own_group) {
        kill(-m_pid, SIGKILL);
    }
    block_interrupts();
    // Forgotten before `waitpid` frees the pid, and with interrupts blocked, so that the handler
    // cannot signal a process that has since been given the same number.
    forget_child(m_pid);
    pid_t reaped = -1;
    while ((reaped = waitpid(m_pid, &raw_status, 0)) < 0 && errno == EINTR) {
    }
    int error = errno;
    unblock_interrupts();
    m_waited = true;
    errno = error;
    return reaped == m_pid;
}

void end_processes(std::span<Process* const> processes) noexcept
{
    constexpr auto k_step = std::chrono::milliseconds(5);
    constexpr auto k_grace = std::chrono::seconds(2);
    for (Process* process : processes) {
        // A child not started yet need not be started only to be ended.
        if (process->m_start != nullptr && process->m_starter != nullptr && !process->m_start->made()) {
            process->m_starter->withdraw(*process->m_start);
        }
        // A start already under way is waited for, since only then is there a pid to signal. One
        // that failed sets `m_waited` and is passed over from here on.
        process->settle_start();
        if (!process->m_waited) {
            // A child reading its input now sees the end of it, and one blocked on a full output
            // pipe is woken by the broken pipe, so many end without needing the signal.
            process->close_pipes();
            if (!process->has_ended()) {
                process->signal(SIGTERM);
            }
        }
    }
    auto deadline = std::chrono::steady_clock::now() + k_grace;
    bool killed = false;
    for (;;) {
        bool all_ended = true;
        for (Process* process : processes) {
            // `has_ended` stands before `all_ended` so that each child is polled in each round,
            // even after one was found running.
            all_ended = (process->m_waited || process->has_ended()) && all_ended;
        }
        if (all_ended) {
            break;
        }
        // SIGKILL is sent in one round only. The loop then goes on without a limit until every
        // child has ended, so that the reaping below does not block.
        if (!killed && std::chrono::steady_clock::now() >= deadline) {
            for (Process* process : processes) {
                if (!process->m_waited && !process->has_ended()) {
                    process->signal(SIGKILL);
                }
            }
            killed = true;
        }
        std::this_thread::sleep_for(k_step);
    }
    for (Process* process : processes) {
        if (!process->m_waited) {
            int ignored = 0;
            process->reap(ignored);
        }
    }
}

int Process::wait()
{
    if (m_start != nullptr && !settle_start()) {
        m_start->report_failure(m_command);
    }
    if (m_waited) {
        return m_status;
    }
    // A child that reads to the end of its input would otherwise never end. Nothing here reads
    // `m_output` or `m_error`, so a caller that asked for those pipes has to empty them first, or
    // a child with more to write than a pipe holds blocks.
    m_input.close();
    // Wait without reaping first: while the child is a zombie its pid cannot be reused, so the
    // interrupt handler may still signal it safely until it is forgotten.
    siginfo_t info;
    while (!m_ended && waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR) {
            // Saved because ending the child makes further system calls that change errno.
            int error = errno;
            Process* self = this;
            end_processes(std::span<Process* const>(&self, 1));
            die("cannot wait for " + describe_command(m_command) + ": " + std::strerror(error));
        }
    }
    m_ended = true;
    int raw_status = 0;
    if (!reap(raw_status)) {
        die("cannot wait for " + describe_command(m_command) + ": " + std::strerror(errno));
    }
    m_status = decode_wait_status(raw_status);
    if (m_status != 0 && !m_command.empty() && m_command.front() == "git") {
        note_git_failure();
    }
    return m_status;
}

}  // namespace gvf::commands
