/*
 * Prints each commit's line followed by the Git diff of its formatting, either straight to
 * standard output or into one pager shared by the commits. `pager_command` chooses between the
 * two. In the pager case the tool and a series of Git processes write in turn to the same pipe, so
 * each diff is waited for before the next commit's line is written. A diff status of 0 or 1 is a
 * normal answer, and other statuses end the loop.
 */
#include "outcome/commit_preview.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/run.hpp"
#include "commands/signals.hpp"
#include "commands/text.hpp"
#include "outcome/show_result.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace gvf::outcome {

namespace {

// Gives nothing when standard output is no terminal, or when the pager is empty or "cat"; the
// caller then writes directly.
std::optional<std::string> pager_command()
{
    if (isatty(1) != 1) {
        return std::nullopt;
    }
    std::string pager(commands::trim(commands::run(commands::git_command({"var", "GIT_PAGER"}))));
    if (pager.empty() || pager == "cat") {
        return std::nullopt;
    }
    return pager;
}

// A value the user has already set wins, even an empty one, since `getenv` returns null just for
// an unset name.
void set_unless_given(commands::Environment& environment, const char* name, const char* value)
{
    if (std::getenv(name) == nullptr) {
        environment.set(name, value);
    }
}

// The pager, its input a pipe whose end the process keeps; it runs through the shell, as Git
// runs it, since the setting is a command line.
class Pager {
public:
    // The spawn options point at `m_environment`, so it is filled before the process starts. The
    // diffs get a second capture, which leaves out the `LESS` and `LV` defaults meant for the
    // pager.
    explicit Pager(const std::string& command) : m_environment(commands::Environment::capture())
    {
        set_unless_given(m_environment, "LESS", "FRX");
        set_unless_given(m_environment, "LV", "-c");
        commands::SpawnOptions spawn;
        spawn.in = commands::StreamSpec::pipe();
        spawn.env = &m_environment;
        spawn.interactive = true;
        m_process.emplace(commands::Command{"sh", "-c", command}, std::move(spawn));
        m_diff_environment = commands::Environment::capture();
        // Git takes this as a sign that its output ends in a pager, so automatic colouring stays
        // on although it writes to a pipe.
        m_diff_environment.set("GIT_PAGER_IN_USE", "true");
    }

    bool write(std::string_view text) { return commands::write_all(m_process->input().get(), text); }

    // A Git diff that writes into the pager.
    int run_diff(commands::Command command)
    {
        // Each diff is given a duplicate of the pipe's write end, so the one held here stays open
        // for the commits that follow. Close-on-exec keeps the duplicate from leaking into other
        // children.
        int copy = fcntl(m_process->input().get(), F_DUPFD_CLOEXEC, 0);
        if (copy < 0) {
            commands::die(std::string("cannot hand the pager's input on: ") + std::strerror(errno));
        }
        commands::SpawnOptions spawn;
        spawn.out = commands::StreamSpec::descriptor(commands::Fd(copy));
        spawn.env = &m_diff_environment;
        spawn.interactive = true;
        return commands::Process(std::move(command), std::move(spawn)).wait();
    }

    void finish()
    {
        // The pager sees the end of its input once the last write end is closed. Waiting before
        // closing would leave both processes waiting for each other.
        m_process->input().close();
        m_process->wait();
    }

private:
    commands::Environment m_environment;
    commands::Environment m_diff_environment;
    std::optional<commands::Process> m_process;
};

}  // namespace

int show_commit_previews(const std::vector<CommitPreview>& previews, bool diffstat)
{
    std::optional<std::string> command = pager_command();
    commands::flush_output();
    int result = 0;
    if (!command) {
        for (const CommitPreview& preview : previews) {
            commands::write_line(describe_commit(*preview.commit));
            // Git writes to the same standard output itself, so the buffered line has to go out
            // first or it would appear after its diff.
            commands::flush_output();
            int status = diffstat ? print_diffstat(preview.commit->id, preview.formatted)
                                  : print_diff(preview.commit->id, preview.formatted);
            if (status != 0 && status != 1) {
                return status;
            }
            result = std::max(result, status);
        }
        return result;
    }
    commands::IgnoreTerminalInterrupts interactive;
    Pager pager(*command);
    for (const CommitPreview& preview : previews) {
        if (!pager.write(describe_commit(*preview.commit) + "\n")) {
            break;  // the pager was quit
        }
        int status = pager.run_diff(result_diff_command(preview.commit->id, preview.formatted, diffstat));
        // A negative status stands for the signal that ended the diff. SIGPIPE means nobody reads
        // the pipe now, which is no failure, so `result` keeps what the earlier diffs gave.
        if (status == -SIGPIPE) {
            break;  // the pager was quit
        }
        if (status != 0 && status != 1) {
            result = status;
            break;
        }
        result = std::max(result, status);
    }
    // The breaks above lead here too, so the tool stays until the user leaves the pager, even
    // after a failed diff.
    pager.finish();
    return result;
}

}  // namespace gvf::outcome
