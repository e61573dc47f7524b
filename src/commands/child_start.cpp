#include "commands/child_start.hpp"

#include "commands/fatal.hpp"
#include "commands/output.hpp"
#include "commands/portability.hpp"
#include "commands/program_path.hpp"
#include "commands/signals.hpp"
#include "commands/text.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

namespace gvf::commands {

namespace {

// A failing posix_spawn set-up call (it reports its error as its result) ends the run.
void check_setup(int error, const char* what)
{
    if (error != 0) {
        die(std::string("cannot prepare a child process (") + what + "): " + std::strerror(error));
    }
}

void set_attributes(posix_spawnattr_t& attributes, bool interactive, bool own_group)
{
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal_number : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        sigaddset(&defaults, signal_number);
    }
    // Only a child of the terminal's group may be stopped for touching the terminal.
    if (interactive) {
        sigaddset(&defaults, SIGTTOU);
    }
    check_setup(posix_spawnattr_setsigdefault(&attributes, &defaults), "signal defaults");
    check_setup(posix_spawnattr_setsigmask(&attributes, &original_signal_mask()), "signal mask");
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (own_group) {
        check_setup(posix_spawnattr_setpgroup(&attributes, 0), "process group");
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    check_setup(posix_spawnattr_setflags(&attributes, flags), "flags");
}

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

ChildStart::ChildStart(Command& command, SpawnOptions& options, Fd keep[3])
    : m_envp(options.env != nullptr ? options.env->envp() : process_environment()),
      m_own_group(options.own_group),
      m_left_to_finish(options.left_to_finish),
      m_missing_message(options.missing_message),
      m_missing_hint(options.missing_hint)
{
    check_setup(posix_spawn_file_actions_init(&m_actions), "file actions");
    if (int error = posix_spawnattr_init(&m_attributes); error != 0) {
        posix_spawn_file_actions_destroy(&m_actions);
        check_setup(error, "attributes");
    }
    try {
        set_attributes(m_attributes, options.interactive, options.own_group);
        StreamSpec* streams[3] = {&options.in, &options.out, &options.err};
        for (int target = 0; target < 3; ++target) {
            int source = prepare_stream(*streams[target], target == 0, keep[target], m_child_ends[target]);
            if (source >= 0) {
                check_setup(posix_spawn_file_actions_adddup2(&m_actions, source, target), "standard streams");
            }
        }
        m_argv.reserve(command.size() + 1);
        for (std::string& word : command) {
            m_argv.push_back(word.data());
        }
        m_argv.push_back(nullptr);
    } catch (...) {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
        throw;
    }
}

ChildStart::~ChildStart()
{
    posix_spawn_file_actions_destroy(&m_actions);
    posix_spawnattr_destroy(&m_attributes);
}

void ChildStart::make() noexcept
{
    // On the thread the interrupt handler runs on, the handler must not find the child started
    // and not yet recorded; on other threads interrupts are blocked for good.
    block_interrupts();
    if (!begin_child_start()) {
        m_error = ECANCELED;
    } else {
        ChildStartGuard no_descriptor_half_made;
        m_error = posix_spawnp(&m_pid, m_argv[0], &m_actions, &m_attributes, m_argv.data(), m_envp);
        if (m_error == ENOEXEC) {
            try {
                if (std::optional<std::string> program = find_program(m_argv[0])) {
                    std::vector<char*> shell_argv = {const_cast<char*>(k_script_shell), program->data()};
                    shell_argv.insert(shell_argv.end(), m_argv.begin() + 1, m_argv.end());
                    m_error = posix_spawn(&m_pid, k_script_shell, &m_actions, &m_attributes, shell_argv.data(), m_envp);
                }
            } catch (...) {
                // Without memory for the shell's words the refusal stands.
            }
        }
        if (m_error == 0) {
            if (!m_left_to_finish) {
                record_child(m_pid, m_own_group);
            }
        } else {
            m_pid = -1;
        }
        end_child_start();
    }
    unblock_interrupts();
    for (Fd& end : m_child_ends) {
        end.close();
    }
    m_made.store(true);
    m_made.notify_all();
}

void ChildStart::cancel() noexcept
{
    m_error = ECANCELED;
    m_pid = -1;
    for (Fd& end : m_child_ends) {
        end.close();
    }
    m_made.store(true);
    m_made.notify_all();
}

pid_t ChildStart::wait_until_made() const noexcept
{
    m_made.wait(false);
    return m_pid;
}

void ChildStart::report_failure(const Command& command) const
{
    if (m_error == ENOENT) {
        // The program may be there, a script whose "#!" line names what is not.
        std::optional<std::string> program = find_program(command.front());
        if (program && starts_with_interpreter_line(*program)) {
            die("cannot run " + display_name(*program) + ": its #! interpreter was not found");
        }
        if (!program && !m_missing_message.empty()) {
            if (!m_missing_hint.empty()) {
                die(m_missing_message, m_missing_hint);
            }
            die(m_missing_message);
        }
    }
    if (m_error == ECANCELED) {
        // The run is being ended by a signal; the handler ends the tool before this is seen.
        fatal_stop(2);
    }
    die("cannot run " + describe_command(command) + ": " + std::strerror(m_error));
}

}  // namespace gvf::commands
