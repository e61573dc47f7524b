#include "commands/process.hpp"

#include "commands/fatal.hpp"
#include "commands/git_version.hpp"
#include "commands/output.hpp"
#include "commands/portability.hpp"
#include "commands/program_path.hpp"
#include "commands/signals.hpp"
#include "commands/text.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <chrono>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace gvf::commands {

namespace {

// A failing posix_spawn set-up call (it reports its error as its result) ends the run.
void check_setup(int error, const char* what)
{
    if (error != 0) {
        die(std::string("cannot prepare a child process (") + what + "): " + std::strerror(error));
    }
}

// Owns the posix_spawn attribute objects for one start.
class SpawnSetup {
public:
    SpawnSetup(bool interactive, bool own_group)
    {
        check_setup(posix_spawn_file_actions_init(&m_actions), "file actions");
        if (int error = posix_spawnattr_init(&m_attributes); error != 0) {
            posix_spawn_file_actions_destroy(&m_actions);
            check_setup(error, "attributes");
        }
        try {
            sigset_t defaults;
            sigemptyset(&defaults);
            for (int signal_number : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
                sigaddset(&defaults, signal_number);
            }
            // Only a child of the terminal's group may be stopped for touching the terminal.
            if (interactive) {
                sigaddset(&defaults, SIGTTOU);
            }
            check_setup(posix_spawnattr_setsigdefault(&m_attributes, &defaults), "signal defaults");
            check_setup(posix_spawnattr_setsigmask(&m_attributes, &original_signal_mask()), "signal mask");
            short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
            if (own_group) {
                check_setup(posix_spawnattr_setpgroup(&m_attributes, 0), "process group");
                flags |= POSIX_SPAWN_SETPGROUP;
            }
            check_setup(posix_spawnattr_setflags(&m_attributes, flags), "flags");
        } catch (...) {
            destroy();
            throw;
        }
    }
    ~SpawnSetup() { destroy(); }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    void connect(int source, int target)
    {
        check_setup(posix_spawn_file_actions_adddup2(&m_actions, source, target), "standard streams");
    }

    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;

private:
    void destroy()
    {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
};

// Prepares one standard stream; returns the descriptor the child gets, or -1 to inherit.
// `keep` receives the tool's end of a new pipe; `child_end` owns the child's end until started.
int prepare_stream(StreamSpec& stream, bool is_input, Fd& keep, Fd& child_end)
{
    switch (stream.kind()) {
    case StreamSpec::Kind::inherit:
        return -1;
    case StreamSpec::Kind::descriptor:
        child_end = std::move(stream.fd());
        return child_end.get();
    case StreamSpec::Kind::pipe:
    case StreamSpec::Kind::empty_input: {
        Pipe pipe = make_pipe();
        if (is_input) {
            child_end = std::move(pipe.read);
            if (stream.kind() == StreamSpec::Kind::pipe) {
                keep = std::move(pipe.write);
            }
        } else {
            child_end = std::move(pipe.write);
            keep = std::move(pipe.read);
        }
        return child_end.get();
    }
    }
    return -1;
}

// Starts the program of `argv`, searched on PATH; a program file the system cannot execute itself
// (no "#!" line) is run with the shell, as Git and the shells run it. The error, or 0.
int spawn(pid_t& pid, std::vector<char*>& argv, SpawnSetup& setup, char* const* envp)
{
    int error = posix_spawnp(&pid, argv[0], &setup.m_actions, &setup.m_attributes, argv.data(), envp);
    if (error != ENOEXEC) {
        return error;
    }
    std::optional<std::string> program = find_program(argv[0]);
    if (!program) {
        return error;
    }
    std::vector<char*> shell_argv = {const_cast<char*>(k_script_shell), program->data()};
    shell_argv.insert(shell_argv.end(), argv.begin() + 1, argv.end());
    return posix_spawn(&pid, k_script_shell, &setup.m_actions, &setup.m_attributes, shell_argv.data(), envp);
}

[[noreturn]] void report_start_failure(const Command& command, const SpawnOptions& options, int error)
{
    if (error == ENOENT) {
        // The program may be there, a script whose "#!" line names what is not.
        std::optional<std::string> program = find_program(command.front());
        if (program && starts_with_interpreter_line(*program)) {
            die("cannot run " + display_name(*program) + ": its #! interpreter was not found");
        }
        if (!program && !options.missing_message.empty()) {
            if (!options.missing_hint.empty()) {
                die(options.missing_message, options.missing_hint);
            }
            die(options.missing_message);
        }
    }
    die("cannot run " + describe_command(command) + ": " + std::strerror(error));
}

}  // namespace

int decode_wait_status(int raw_status)
{
    if (WIFSIGNALED(raw_status)) {
        return -WTERMSIG(raw_status);
    }
    return WEXITSTATUS(raw_status);
}

void ensure_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) < 0) {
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
    SpawnSetup setup(options.interactive, options.own_group);
    Fd child_ends[3];
    int sources[3] = {
        prepare_stream(options.in, true, m_input, child_ends[0]),
        prepare_stream(options.out, false, m_output, child_ends[1]),
        prepare_stream(options.err, false, m_error, child_ends[2]),
    };
    for (int target = 0; target < 3; ++target) {
        if (sources[target] >= 0) {
            setup.connect(sources[target], target);
        }
    }

    std::vector<char*> argv;
    for (std::string& word : m_command) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    char* const* envp = options.env != nullptr ? options.env->envp() : process_environment();

    flush_output();
    block_interrupts();
    int error = spawn(m_pid, argv, setup, envp);
    if (error == 0) {
        record_child(m_pid, m_own_group);
    }
    unblock_interrupts();

    if (error != 0) {
        m_pid = -1;
        m_waited = true;
        report_start_failure(m_command, options, error);
    }
}

Process::Process(Process&& other) noexcept
    : m_command(std::move(other.m_command)),
      m_pid(other.m_pid),
      m_own_group(other.m_own_group),
      m_waited(other.m_waited),
      m_ended(other.m_ended),
      m_status(other.m_status),
      m_input(std::move(other.m_input)),
      m_output(std::move(other.m_output)),
      m_error(std::move(other.m_error))
{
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
    kill(m_own_group ? -m_pid : m_pid, signal_number);
}

bool Process::has_ended() noexcept
{
    if (!m_ended) {
        siginfo_t info{};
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
        if (!process->m_waited) {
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
            all_ended = (process->m_waited || process->has_ended()) && all_ended;
        }
        if (all_ended) {
            break;
        }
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
    if (m_waited) {
        return m_status;
    }
    m_input.close();
    // Wait without reaping first: while the child is a zombie its pid cannot be reused, so the
    // interrupt handler may still signal it safely until it is forgotten.
    siginfo_t info;
    while (!m_ended && waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR) {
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
