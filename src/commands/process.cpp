#include "commands/process.hpp"

#include "commands/fatal.hpp"
#include "commands/output.hpp"
#include "commands/portability.hpp"
#include "commands/signals.hpp"
#include "commands/text.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <ctime>
#include <sys/wait.h>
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
    explicit SpawnSetup(bool interactive)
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
            if (!interactive) {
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
    : m_command(std::move(command)), m_own_group(!options.interactive)
{
    SpawnSetup setup(options.interactive);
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
    int error = posix_spawnp(&m_pid, argv[0], &setup.m_actions, &setup.m_attributes, argv.data(), envp);
    if (error == 0) {
        record_child(m_pid, m_own_group);
    }
    unblock_interrupts();

    if (error != 0) {
        m_pid = -1;
        m_waited = true;
        if (error == ENOENT && !options.missing_message.empty()) {
            if (!options.missing_hint.empty()) {
                die(options.missing_message, options.missing_hint);
            }
            die(options.missing_message);
        }
        die("cannot run " + describe_command(m_command) + ": " + std::strerror(error));
    }
}

Process::Process(Process&& other) noexcept
    : m_command(std::move(other.m_command)),
      m_pid(other.m_pid),
      m_own_group(other.m_own_group),
      m_waited(other.m_waited),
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
    m_input.close();
    m_output.close();
    m_error.close();
    if (!m_waited) {
        end_and_reap();
    }
}

void Process::end_and_reap() noexcept
{
    constexpr int k_step_ms = 5;
    constexpr int k_terminate_after = 1000 / k_step_ms;
    constexpr int k_kill_after = k_terminate_after + 2000 / k_step_ms;
    const struct timespec step = {0, k_step_ms * 1000 * 1000};
    pid_t target = m_own_group ? -m_pid : m_pid;
    for (int waited = 0;; ++waited) {
        siginfo_t info{};
        int result = waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT | WNOHANG);
        if (result == 0 && info.si_pid == m_pid) {
            break;
        }
        if (result != 0 && errno != EINTR) {
            break;
        }
        if (waited == k_terminate_after) {
            kill(target, SIGTERM);
        } else if (waited == k_kill_after) {
            kill(target, SIGKILL);
        }
        nanosleep(&step, nullptr);
    }
    block_interrupts();
    forget_child(m_pid);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    unblock_interrupts();
    m_waited = true;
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
    while (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) != 0) {
        if (errno != EINTR) {
            int error = errno;
            end_and_reap();
            die("cannot wait for " + describe_command(m_command) + ": " + std::strerror(error));
        }
    }
    block_interrupts();
    forget_child(m_pid);
    int raw_status = 0;
    pid_t reaped = -1;
    while ((reaped = waitpid(m_pid, &raw_status, 0)) < 0 && errno == EINTR) {
    }
    int error = errno;
    unblock_interrupts();
    m_waited = true;
    if (reaped != m_pid) {
        die("cannot wait for " + describe_command(m_command) + ": " + std::strerror(error));
    }
    m_status = decode_wait_status(raw_status);
    return m_status;
}

}  // namespace gvf::commands
