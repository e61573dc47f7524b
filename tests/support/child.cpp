/*
 * Starts programs for the tests with chosen streams, directory, environment, limits and terminal.
 * Both ways in prepare the argument vectors and the program's path before the fork, so that the
 * child only makes system calls on its way to execve. One way feeds the input and collects both
 * outputs through pipes until they close, then reaps the child; the other sends the output to
 * files and leaves the child running under an object that owns its pid until it is reaped. On a
 * timeout that object also kills the processes found in /proc that work below a given directory.
 */
#include "support/child.hpp"

#include "commands/fd.hpp"
#include "commands/process.hpp"
#include "support/temp_repo.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace gvf::testing {

namespace {

// The result points into the strings of `words`, which must therefore outlive it and stay
// unchanged. The closing null marks the end of the list for execve.
std::vector<char*> pointers(std::vector<std::string>& words)
{
    std::vector<char*> result;
    for (std::string& word : words) {
        result.push_back(word.data());
    }
    result.push_back(nullptr);
    return result;
}

// The program's path: a word with "/" as it is, else the first executable of that name on the
// PATH of `environment`.
std::string program_path(const std::string& program, const std::vector<std::string>& environment)
{
    if (program.find('/') != std::string::npos) {
        return program;
    }
    std::string search_path = "/usr/bin:/bin";
    for (const std::string& entry : environment) {
        if (entry.rfind("PATH=", 0) == 0) {
            search_path = entry.substr(5);
        }
    }
    std::size_t start = 0;
    // An empty entry means the current directory, also at the end, which is why start may equal
    // the size: "/a:" gives "/a" at start 0, then "" at start 3, tried as "./program".
    while (start <= search_path.size()) {
        std::size_t end = search_path.find(':', start);
        if (end == std::string::npos) {
            end = search_path.size();
        }
        std::string directory = search_path.substr(start, end - start);
        std::string candidate = (directory.empty() ? "." : directory) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    // Nothing was found: the bare name goes to execve, which does no PATH search of its own.
    return program;
}

// Runs in the forked child: only calls that are safe there until exec.
[[noreturn]] void exec_in_child(const std::string& path, char* const* argv, char* const* envp,
                                const ChildRequest& request, int in, int out, int err)
{
    // The copies made by dup2 lack the close-on-exec flag, so 0, 1 and 2 stay open in the program.
    // Status 126 reports a failed preparation, 127 a failed execve.
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
        _exit(126);
    }
    if (!request.terminal.empty()) {
        int terminal = -1;
        // Only a session leader without a terminal can take one as its controlling terminal, so
        // setsid comes first. It fails for a process group leader, so the child must not have its
        // own group yet.
        if (setsid() < 0 || (terminal = open(request.terminal.c_str(), O_RDWR)) < 0 ||
            ioctl(terminal, TIOCSCTTY, 0) < 0) {
            _exit(126);
        }
        close(terminal);
    }
    if (!request.directory.empty() && chdir(request.directory.c_str()) != 0) {
        _exit(126);
    }
    for (auto [resource, value] : {std::pair{RLIMIT_STACK, request.stack_limit},
                                   std::pair{RLIMIT_FSIZE, request.file_size_limit}}) {
        // An unset limit stays as inherited. Setting the hard limit too keeps an unprivileged
        // program from raising it again.
        if (value) {
            struct rlimit limit {};
            limit.rlim_cur = *value;
            limit.rlim_max = *value;
            if (setrlimit(resource, &limit) != 0) {
                _exit(126);
            }
        }
    }
    struct sigaction ignore {};
    // Unlike a handler, an ignored signal stays ignored across execve.
    ignore.sa_handler = SIG_IGN;
    for (int signal_number : request.ignored_signals) {
        sigaction(signal_number, &ignore, nullptr);
    }
    execve(path.c_str(), argv, envp);
    _exit(127);
}

// Everything the forked child needs, prepared before the fork.
struct PreparedExec {
    explicit PreparedExec(const ChildRequest& request)
        : words(request.words),
          environment(request.environment),
          path(program_path(words.front(), environment)),
          argv(pointers(words)),
          envp(pointers(environment))
    {
    }
    // The order of the members matters, since they are initialized as declared: path needs words
    // and environment, and argv and envp point into the strings of these two. A copy's vectors
    // would still point into the original.
    std::vector<std::string> words;
    std::vector<std::string> environment;
    std::string path;
    std::vector<char*> argv;
    std::vector<char*> envp;
};

pid_t checked_fork()
{
    pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    }
    return pid;
}

commands::Fd checked_open(const std::string& path, int flags)
{
    // Close-on-exec keeps this descriptor itself out of the started program. The mode counts only
    // when flags hold O_CREAT.
    commands::Fd fd(open(path.c_str(), flags | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    }
    return fd;
}

int reap(pid_t pid)
{
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error(std::string("waitpid failed: ") + std::strerror(errno));
        }
    }
    return commands::decode_wait_status(raw);
}

}  // namespace

ChildResult run_child(const ChildRequest& request)
{
    PreparedExec exec(request);
    commands::Pipe in = commands::make_pipe();
    commands::Pipe out = commands::make_pipe();
    commands::Pipe err = commands::make_pipe();
    pid_t pid = checked_fork();
    if (pid == 0) {
        exec_in_child(exec.path, exec.argv.data(), exec.envp.data(), request, in.read.get(), out.write.get(),
                      err.write.get());
    }
    // The parent must give up the child's ends: while it held a write end itself, reading would
    // never reach the end of the output.
    in.read.close();
    out.write.close();
    err.write.close();

    ChildResult result;
    std::string_view input = request.input;
    // A blocking write of a large input could stall while the child itself waits for its full
    // output pipe to be emptied.
    commands::set_nonblocking(in.write.get());
    char buffer[65536];
    // The loop ends when both outputs reach their end, not when the child exits, so a descendant
    // that keeps one open prolongs the call.
    while (out.read.valid() || err.read.valid()) {
        // Closing the pipe once all input is written, or at once if there is none, lets the child
        // see the end of its input.
        if (input.empty()) {
            in.write.close();
        }
        pollfd polled[3];
        nfds_t count = 0;
        if (out.read.valid()) {
            polled[count++] = {out.read.get(), POLLIN, 0};
        }
        if (err.read.valid()) {
            polled[count++] = {err.read.get(), POLLIN, 0};
        }
        if (in.write.valid()) {
            polled[count++] = {in.write.get(), POLLOUT, 0};
        }
        if (poll(polled, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error(std::string("poll failed: ") + std::strerror(errno));
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (polled[i].revents == 0) {
                continue;
            }
            if (in.write.valid() && polled[i].fd == in.write.get()) {
                ssize_t written = write(in.write.get(), input.data(), input.size());
                if (written > 0) {
                    input.remove_prefix(static_cast<std::size_t>(written));
                } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
                    // The child no longer reads, as when it exits early. The rest of the input is
                    // dropped, and its output is still collected.
                    input = {};
                }
                continue;
            }
            bool is_out = out.read.valid() && polled[i].fd == out.read.get();
            commands::Fd& fd = is_out ? out.read : err.read;
            ssize_t got = read(fd.get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                fd.close();
            } else {
                (is_out ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    in.write.close();
    result.status = reap(pid);
    return result;
}

BackgroundChild::BackgroundChild(const ChildRequest& request, const std::string& out_path,
                                 const std::string& err_path, int input)
{
    PreparedExec exec(request);
    // A given descriptor is duplicated, so the caller keeps its own; a negative one means empty
    // input.
    commands::Fd in = input >= 0 ? commands::Fd(fcntl(input, F_DUPFD_CLOEXEC, 0)) : checked_open("/dev/null", O_RDONLY);
    commands::Fd out = checked_open(out_path, O_WRONLY | O_CREAT | O_TRUNC);
    commands::Fd err = checked_open(err_path, O_WRONLY | O_CREAT | O_TRUNC);
    m_pid = checked_fork();
    if (m_pid == 0) {
        // With a terminal, setsid makes the group instead, and would fail if the child already led
        // one.
        if (request.terminal.empty()) {
            setpgid(0, 0);
        }
        exec_in_child(exec.path, exec.argv.data(), exec.envp.data(), request, in.get(), out.get(), err.get());
    }
    // Set from both sides, so that the group exists before either goes on; a new session makes
    // its own.
    if (request.terminal.empty()) {
        setpgid(m_pid, m_pid);
    }
}

BackgroundChild::~BackgroundChild()
{
    // After a wait the pid is -1, and kill(-1) would signal every process the user may signal. The
    // group is killed as well, to take along the child's own children.
    if (m_pid > 0) {
        kill(-m_pid, SIGKILL);
        kill(m_pid, SIGKILL);
        try {
            reap(m_pid);
        } catch (const std::exception&) {
        }
    }
}

int BackgroundChild::wait()
{
    int status = reap(m_pid);
    // Once reaped, the pid may be given to another process, so it must be forgotten.
    m_pid = -1;
    return status;
}

std::optional<int> BackgroundChild::wait_for(std::chrono::milliseconds timeout, const std::string& directory)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int raw = 0;
        // The child is checked before the deadline, so one that has already ended yields its
        // status even with a timeout of zero.
        pid_t done = waitpid(m_pid, &raw, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            return commands::decode_wait_status(raw);
        }
        if (done < 0 && errno != EINTR) {
            throw std::runtime_error(std::string("waitpid failed: ") + std::strerror(errno));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill_everything(directory);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Needs a child that is not yet reaped. The search by directory reaches processes that have left
// the child's group, for example through setsid.
void BackgroundChild::kill_everything(const std::string& directory)
{
    kill(-m_pid, SIGKILL);
    kill(m_pid, SIGKILL);
    reap(m_pid);
    m_pid = -1;
    for (int pid : processes_working_in(directory)) {
        kill(pid, SIGKILL);
    }
}

std::vector<int> processes_working_in(const std::string& given_directory)
{
    std::error_code ignored;
    // The links in /proc are resolved paths, so the directory must be resolved as well to compare
    // equal.
    const std::string directory = std::filesystem::weakly_canonical(given_directory, ignored).string();
    std::vector<int> found;
    // An empty path or "/" finds nothing; otherwise "/" would match every process whose working
    // directory is the root.
    DIR* proc = directory.size() > 1 ? opendir("/proc") : nullptr;
    if (proc == nullptr) {
        return found;
    }
    while (dirent* entry = readdir(proc)) {
        std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        char target[4096];
        ssize_t length = readlink(("/proc/" + name + "/cwd").c_str(), target, sizeof target - 1);
        // Processes that have ended meanwhile or may not be inspected are passed over.
        if (length <= 0) {
            continue;
        }
        std::string cwd(target, static_cast<std::size_t>(length));
        // The added "/" keeps "/tmp/ab" from counting as below "/tmp/a".
        if (cwd == directory || cwd.rfind(directory + "/", 0) == 0) {
            found.push_back(std::stoi(name));
        }
    }
    closedir(proc);
    return found;
}

std::string describe_processes(const std::vector<int>& pids)
{
    std::string described;
    for (int pid : pids) {
        std::string command_line = read_file("/proc/" + std::to_string(pid) + "/cmdline");
        // The kernel ends each argument with a null byte, so pid 12 running "sleep 5" gives "12:
        // sleep 5 " and a newline.
        std::replace(command_line.begin(), command_line.end(), '\0', ' ');
        described += std::to_string(pid) + ": " + command_line + "\n";
    }
    return described;
}

}  // namespace gvf::testing
