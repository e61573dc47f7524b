#include "commands/watchdog.hpp"

#include "commands/portability.hpp"
#include "commands/watchdog_message.hpp"
#include "commands/watchdog_process.hpp"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace gvf::commands {

namespace {

using namespace watchdog_message;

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