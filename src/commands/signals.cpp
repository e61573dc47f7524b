#include "commands/signals.hpp"

#include "commands/watchdog.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace gvf::commands {

namespace {

constexpr std::size_t k_max_children = 4096;
constexpr int k_interrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// How long children get to end after SIGTERM, in steps of 10 ms.
constexpr int k_grace_steps = 200;

struct ChildSlot {
    std::atomic<pid_t> pid{0};
    std::atomic<bool> own_group{false};
};

std::array<ChildSlot, k_max_children> g_children;
std::vector<std::string> g_cleanup_files;
std::vector<const InterruptCleanup*> g_cleanup_sets;
sigset_t g_original_mask;
sigset_t g_interrupt_mask;
// Blocks nest per thread: the interrupts are blocked in each thread on its own.
thread_local int t_block_depth = 0;
// Children being started on any thread, and whether the handler has begun to end the run: once it
// has, no child is started, and it waits until those under way are recorded.
std::atomic<int> g_starting{0};
std::atomic<bool> g_stopping{false};

void signal_child(const ChildSlot& slot, int signal_number)
{
    pid_t pid = slot.pid.load();
    if (pid > 0) {
        ::kill(slot.own_group.load() ? -pid : pid, signal_number);
    }
}

bool another_interrupt_pending()
{
    sigset_t pending;
    if (::sigpending(&pending) != 0) {
        return false;
    }
    for (int signal_number : k_interrupts) {
        if (sigismember(&pending, signal_number) == 1) {
            return true;
        }
    }
    return false;
}

// Reaps the children that have ended; true when none is left. What a formatter's wrapper left of
// its group (its own children) goes with SIGKILL before the leader is reaped, while the group's
// id cannot have been taken by another.
bool reap_ended_children()
{
    bool all_ended = true;
    for (ChildSlot& slot : g_children) {
        pid_t pid = slot.pid.load();
        if (pid <= 0) {
            continue;
        }
        siginfo_t info{};
        int result = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        bool ended = (result == 0 && info.si_pid == pid) || (result != 0 && errno != EINTR);
        if (!ended) {
            all_ended = false;
            continue;
        }
        if (slot.own_group.load()) {
            ::kill(-pid, SIGKILL);
        }
        ::waitpid(pid, nullptr, WNOHANG);
        slot.pid.store(0);
    }
    return all_ended;
}

extern "C" void on_interrupt(int signal_number)
{
    g_stopping.store(true);
    const struct timespec moment = {0, 1000 * 1000};
    while (g_starting.load() > 0) {
        ::nanosleep(&moment, nullptr);
    }
    for (const ChildSlot& slot : g_children) {
        signal_child(slot, SIGTERM);
    }
    const struct timespec step = {0, 10 * 1000 * 1000};
    for (int waited = 0; !reap_ended_children(); ++waited) {
        if (waited >= k_grace_steps || another_interrupt_pending()) {
            for (const ChildSlot& slot : g_children) {
                signal_child(slot, SIGKILL);
            }
        }
        ::nanosleep(&step, nullptr);
    }
    // A Git child ended before it could remove its own lock leaves it behind; no other program
    // takes the lock of the tool's private files.
    for (const std::string& path : g_cleanup_files) {
        if (::unlink(path.c_str()) != 0) {
            ::rmdir(path.c_str());
        }
    }
    for (const InterruptCleanup* files : g_cleanup_sets) {
        files->remove_after_signal();
    }
    forget_everything_watched();
    ::signal(signal_number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signal_number);
    ::_exit(128 + signal_number);
}

}  // namespace

void install_interrupt_handlers()
{
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGCHLD, SIG_DFL);
    ::signal(SIGTTOU, SIG_IGN);
    pthread_sigmask(SIG_SETMASK, nullptr, &g_original_mask);
    sigemptyset(&g_interrupt_mask);
    for (int signal_number : k_interrupts) {
        sigaddset(&g_interrupt_mask, signal_number);
    }
    g_cleanup_files.reserve(64);
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    action.sa_mask = g_interrupt_mask;
    for (int signal_number : k_interrupts) {
        struct sigaction old {};
        sigaction(signal_number, nullptr, &old);
        // A signal ignored by whoever started the tool (nohup) stays ignored.
        if (old.sa_handler != SIG_IGN) {
            sigaction(signal_number, &action, nullptr);
        }
    }
}

const sigset_t& original_signal_mask()
{
    return g_original_mask;
}

void block_interrupts()
{
    if (t_block_depth++ == 0) {
        pthread_sigmask(SIG_BLOCK, &g_interrupt_mask, nullptr);
    }
}

void unblock_interrupts()
{
    if (--t_block_depth == 0) {
        pthread_sigmask(SIG_UNBLOCK, &g_interrupt_mask, nullptr);
    }
}

bool begin_child_start()
{
    g_starting.fetch_add(1);
    if (g_stopping.load()) {
        g_starting.fetch_sub(1);
        return false;
    }
    return true;
}

void end_child_start()
{
    g_starting.fetch_sub(1);
}

void record_child(pid_t pid, bool own_group)
{
    watch_child(pid, own_group);
    // With every slot taken the child is not recorded: it is still reaped by its owner, only an
    // interrupt would not end it. A slot is taken (-1) before it is filled, so that two threads
    // never fill the same one and the handler never sees it half filled.
    for (ChildSlot& slot : g_children) {
        pid_t empty = 0;
        if (slot.pid.load() == 0 && slot.pid.compare_exchange_strong(empty, -1)) {
            slot.own_group.store(own_group);
            slot.pid.store(pid);
            return;
        }
    }
}

void forget_child(pid_t pid)
{
    for (ChildSlot& slot : g_children) {
        if (slot.pid.load() == pid) {
            slot.pid.store(0);
            break;
        }
    }
    unwatch_child(pid);
}

void add_interrupt_cleanup(const std::string& path)
{
    block_interrupts();
    try {
        g_cleanup_files.push_back(path);
        watch_file(path);
    } catch (...) {
        unblock_interrupts();
        throw;
    }
    unblock_interrupts();
}

void drop_interrupt_cleanup(const std::string& path)
{
    block_interrupts();
    // The latest addition is the one most often dropped.
    auto found = std::find(g_cleanup_files.rbegin(), g_cleanup_files.rend(), path);
    if (found != g_cleanup_files.rend()) {
        g_cleanup_files.erase(std::next(found).base());
        unwatch_file(path);
    }
    unblock_interrupts();
}

void add_interrupt_cleanup(const InterruptCleanup& files)
{
    block_interrupts();
    try {
        g_cleanup_sets.push_back(&files);
    } catch (...) {
        unblock_interrupts();
        throw;
    }
    unblock_interrupts();
}

void drop_interrupt_cleanup(const InterruptCleanup& files)
{
    block_interrupts();
    auto found = std::find(g_cleanup_sets.begin(), g_cleanup_sets.end(), &files);
    if (found != g_cleanup_sets.end()) {
        g_cleanup_sets.erase(found);
    }
    unblock_interrupts();
}

IgnoreTerminalInterrupts::IgnoreTerminalInterrupts()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &m_old_int);
    sigaction(SIGQUIT, &ignore, &m_old_quit);
}

IgnoreTerminalInterrupts::~IgnoreTerminalInterrupts()
{
    sigaction(SIGINT, &m_old_int, nullptr);
    sigaction(SIGQUIT, &m_old_quit, nullptr);
}

}  // namespace gvf::commands
