#include "commands/process.hpp"

#include "commands/child_registry.hpp"
#include "commands/fatal.hpp"
#include "commands/output.hpp"
#include "commands/portability.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace gvf::commands {

namespace {

// Owns the posix_spawn attribute objects for one start.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&m_actions);
        posix_spawnattr_init(&m_attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal_number : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
            sigaddset(&defaults, signal_number);
        }
        posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        posix_spawnattr_setsigmask(&m_attributes, &original_signal_mask());
        posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    void connect(int source, int target) { posix_spawn_file_actions_adddup2(&m_actions, source, target); }

    posix_spawn_file_actions_t m_actions;
    posix_spawnattr_t m_attributes;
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

std::string join_words(const Command& command)
{
    std::string joined;
    for (const std::string& word : command) {
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += word;
    }
    return joined;
}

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

Process::Process(Command command, SpawnOptions options) : m_command(std::move(command))
{
    SpawnSetup setup;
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
        record_child(m_pid);
    }
    unblock_interrupts();

    if (error != 0) {
        m_pid = -1;
        m_waited = true;
        if (error == ENOENT && !options.missing_message.empty()) {
            die(options.missing_message);
        }
        die("cannot run `" + join_words(m_command) + "`: " + std::strerror(error));
    }
}

Process::Process(Process&& other) noexcept
    : m_command(std::move(other.m_command)),
      m_pid(other.m_pid),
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
        wait();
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
    while (waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    block_interrupts();
    forget_child(m_pid);
    int raw_status = 0;
    while (waitpid(m_pid, &raw_status, 0) < 0 && errno == EINTR) {
    }
    unblock_interrupts();
    m_waited = true;
    m_status = decode_wait_status(raw_status);
    return m_status;
}

}  // namespace gvf::commands
