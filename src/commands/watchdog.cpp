#include "commands/watchdog.hpp"

#include "commands/portability.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace gvf::commands {

namespace {

enum Kind : char {
    k_group = 'G',        // a formatter's process group
    k_child = 'C',        // a child in the tool's process group
    k_forget_child = 'c',
    k_file = 'F',
    k_forget_file = 'f',
    k_lock = 'L',
    k_forget_all = 'X',
};

struct Header {
    char kind;
    char reserved[3];
    std::int32_t pid;
    std::uint32_t length;  // of the path that follows
};

std::atomic<int> g_pipe{-1};
std::mutex g_pipe_mutex;

// Writes all of `data`; false when the watchdog has gone.
bool write_fully(int fd, const char* data, std::size_t size) noexcept
{
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Writes one message; a watchdog that has gone gets no more. A message within PIPE_BUF is one
// write, which the pipe never mixes with another thread's.
void send(Kind kind, pid_t pid, std::string_view path = {}) noexcept
{
    if (g_pipe.load() < 0) {
        return;
    }
    Header header{kind, {}, pid, static_cast<std::uint32_t>(path.size())};
    std::lock_guard<std::mutex> lock(g_pipe_mutex);
    int fd = g_pipe.load();
    bool sent = false;
    if (sizeof header + path.size() <= PIPE_BUF) {
        char message[PIPE_BUF];
        std::memcpy(message, &header, sizeof header);
        if (!path.empty()) {
            // An empty view may point nowhere, which memcpy may not be given.
            std::memcpy(message + sizeof header, path.data(), path.size());
        }
        sent = write_fully(fd, message, sizeof header + path.size());
    } else {
        sent = write_fully(fd, reinterpret_cast<const char*>(&header), sizeof header) &&
               write_fully(fd, path.data(), path.size());
    }
    if (!sent) {
        // The descriptor stays open: the interrupt handler may be writing to it right now.
        g_pipe.store(-1);
    }
}

std::string absolute(const std::string& path)
{
    if (!path.empty() && path.front() == '/') {
        return path;
    }
    std::vector<char> directory(4096);
    while (::getcwd(directory.data(), directory.size()) == nullptr) {
        if (errno != ERANGE) {
            return path;
        }
        directory.resize(directory.size() * 2);
    }
    return std::string(directory.data()) + "/" + path;
}

// What the watchdog process knows of the run.
struct Watched {
    pid_t tool_group = 0;
    std::vector<std::pair<pid_t, bool>> children;  // pid, leads a group of its own
    std::vector<std::string> files;
    std::string lock_directory;
    bool shared_lock = false;

    void take(const Header& header, std::string path)
    {
        pid_t pid = header.pid;
        auto named = [pid](const std::pair<pid_t, bool>& child) { return child.first == pid; };
        switch (header.kind) {
        case k_group:
        case k_child:
            children.emplace_back(pid, header.kind == k_group);
            break;
        case k_forget_child:
            children.erase(std::remove_if(children.begin(), children.end(), named), children.end());
            break;
        case k_file:
            files.push_back(std::move(path));
            break;
        case k_forget_file:
            if (auto found = std::find(files.rbegin(), files.rend(), path); found != files.rend()) {
                files.erase(std::next(found).base());
            }
            break;
        case k_lock:
            lock_directory = std::move(path);
            shared_lock = pid != 0;
            break;
        case k_forget_all:
            children.clear();
            files.clear();
            break;
        }
    }

    bool running(const std::pair<pid_t, bool>& child) const
    {
        if (child.second) {
            return ::kill(-child.first, 0) == 0;
        }
        return ::getpgid(child.first) == tool_group && ::kill(child.first, 0) == 0;
    }

    // Sends `signal_number` to the children still running of one kind: formatters' groups, or
    // plain children.
    void signal_running(bool groups, int signal_number) const
    {
        for (const auto& child : children) {
            if (child.second == groups && running(child)) {
                ::kill(groups ? -child.first : child.first, signal_number);
            }
        }
    }

    // Waits until `deadline` for every child of the kind to be gone; whether they all are. A
    // child whose parent has died may stay a zombie until the system reaps it, which counts as
    // running: the deadline bounds that.
    bool wait_for(bool groups, std::chrono::steady_clock::time_point deadline) const
    {
        for (;;) {
            bool any = std::any_of(children.begin(), children.end(),
                                   [&](const auto& child) { return child.second == groups && running(child); });
            if (!any) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // SIGTERM to every child, SIGKILL 2 seconds later to what is left. The files go as soon as no
    // Git child can still be writing them (the temporary index), before the formatters are waited for.
    void end_children_and_remove_files() const
    {
        using std::chrono::steady_clock;
        constexpr auto k_grace = std::chrono::seconds(2);
        constexpr auto k_after_kill = std::chrono::milliseconds(500);
        signal_running(true, SIGTERM);
        signal_running(false, SIGTERM);
        steady_clock::time_point terminated = steady_clock::now();
        if (!wait_for(false, terminated + k_grace)) {
            signal_running(false, SIGKILL);
            wait_for(false, steady_clock::now() + k_after_kill);
        }
        remove_files();
        if (!wait_for(true, terminated + k_grace)) {
            signal_running(true, SIGKILL);
        }
    }

    // Under the repository lock, of the kind the tool held, no run is using the files: a run that
    // shared the repository gave its files names of their own. A run that holds the lock so that
    // the watchdog cannot take it has removed them itself, or will.
    void remove_files() const
    {
        if (files.empty() || lock_directory.empty()) {
            return;
        }
        int directory = ::open(lock_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directory < 0) {
            return;
        }
        if (::flock(directory, (shared_lock ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) {
            for (const std::string& path : files) {
                if (::unlink(path.c_str()) != 0) {
                    ::rmdir(path.c_str());
                }
            }
        }
        ::close(directory);
    }
};

// Keeps nothing of the tool's that could hold others up: standard streams on /dev/null, no other
// descriptor, no current directory in the repository, no terminal signals.
void detach(int keep)
{
    ::setpgid(0, 0);
    for (int signal_number : {SIGINT, SIGQUIT, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) {
        ::signal(signal_number, SIG_IGN);
    }
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGCHLD, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) {
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
        }
    }
    long limit = std::min(::sysconf(_SC_OPEN_MAX), 1024L);
    for (int fd = 3; fd < limit; ++fd) {
        if (fd != keep) {
            ::close(fd);
        }
    }
    if (::chdir("/") != 0) {
        // Nothing depends on it: every path it is given is absolute.
    }
}

[[noreturn]] void run_watchdog(int input, pid_t tool_group)
{
    detach(input);
    Watched watched;
    watched.tool_group = tool_group;
    std::string pending;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t used = 0;
        while (pending.size() - used >= sizeof(Header)) {
            Header header;
            std::memcpy(&header, pending.data() + used, sizeof header);
            if (pending.size() - used - sizeof header < header.length) {
                break;
            }
            watched.take(header, pending.substr(used + sizeof header, header.length));
            used += sizeof header + header.length;
        }
        pending.erase(0, used);
    }
    watched.end_children_and_remove_files();
    ::_exit(0);
}

}  // namespace

void start_watchdog()
{
    int ends[2];
    if (make_cloexec_pipe(ends) != 0) {
        return;
    }
    pid_t tool_group = ::getpgrp();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[1]);
        run_watchdog(ends[0], tool_group);
    }
    ::close(ends[0]);
    if (pid < 0) {
        ::close(ends[1]);
        return;
    }
    g_pipe.store(ends[1]);
}

void watch_child(pid_t pid, bool own_group)
{
    send(own_group ? k_group : k_child, pid);
}

void unwatch_child(pid_t pid)
{
    send(k_forget_child, pid);
}

void watch_file(const std::string& path)
{
    send(k_file, 0, absolute(path));
}

void unwatch_file(const std::string& path)
{
    send(k_forget_file, 0, absolute(path));
}

void watch_lock_directory(const std::string& path, bool shared)
{
    send(k_lock, shared ? 1 : 0, absolute(path));
}

void forget_everything_watched() noexcept
{
    int fd = g_pipe.load();
    if (fd < 0) {
        return;
    }
    Header header{k_forget_all, {}, 0, 0};
    while (::write(fd, &header, sizeof header) < 0 && errno == EINTR) {
    }
}

}  // namespace gvf::commands
