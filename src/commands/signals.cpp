#include "commands/signals.hpp"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace gvf::commands {

namespace {

constexpr std::size_t k_max_children = 4096;
constexpr std::size_t k_max_path = 4096;
constexpr int k_interrupts[] = {SIGINT, SIGTERM, SIGHUP};

std::array<std::atomic<pid_t>, k_max_children> g_children{};
char g_cleanup_path[k_max_path] = {};
char g_cleanup_lock_path[k_max_path] = {};
sigset_t g_original_mask;
sigset_t g_interrupt_mask;

extern "C" void on_interrupt(int signal_number)
{
    for (auto& slot : g_children) {
        pid_t pid = slot.load();
        if (pid > 0) {
            ::kill(pid, SIGTERM);
        }
    }
    for (auto& slot : g_children) {
        pid_t pid = slot.load();
        if (pid > 0) {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    // A Git child ended before it could remove its own lock leaves it behind; no other program
    // takes the lock of the tool's private index.
    if (g_cleanup_path[0] != '\0') {
        ::unlink(g_cleanup_path);
        ::unlink(g_cleanup_lock_path);
    }
    ::signal(signal_number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signal_number);
    ::_exit(128 + signal_number);
}

}  // namespace

void install_interrupt_handlers()
{
    ::signal(SIGPIPE, SIG_IGN);
    sigprocmask(SIG_SETMASK, nullptr, &g_original_mask);
    sigemptyset(&g_interrupt_mask);
    for (int signal_number : k_interrupts) {
        sigaddset(&g_interrupt_mask, signal_number);
    }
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
    sigprocmask(SIG_BLOCK, &g_interrupt_mask, nullptr);
}

void unblock_interrupts()
{
    sigprocmask(SIG_UNBLOCK, &g_interrupt_mask, nullptr);
}

void record_child(pid_t pid)
{
    // With every slot taken the child is not recorded: it is still reaped by its owner, only an
    // interrupt would not end it.
    for (auto& slot : g_children) {
        if (slot.load() == 0) {
            slot.store(pid);
            return;
        }
    }
}

void forget_child(pid_t pid)
{
    for (auto& slot : g_children) {
        if (slot.load() == pid) {
            slot.store(0);
            return;
        }
    }
}

void set_interrupt_cleanup_path(const std::string& path)
{
    std::string lock_path = path.empty() ? "" : path + ".lock";
    block_interrupts();
    if (lock_path.size() < k_max_path) {
        std::memcpy(g_cleanup_path, path.c_str(), path.size() + 1);
        std::memcpy(g_cleanup_lock_path, lock_path.c_str(), lock_path.size() + 1);
    } else {
        g_cleanup_path[0] = '\0';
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
