#include "commands/watchdog_process.hpp"

#include "commands/watchdog_message.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace gvf::commands {

using namespace watchdog_message;

namespace {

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

}  // namespace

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


}  // namespace gvf::commands
