#pragma once
// Running a program from a test: in a given directory, with an exact environment, an optional
// standard input, and both output streams captured; or in the background, its output streams
// sent to files.

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace gvf::testing {

struct ChildResult {
    int status = 0;  // exit code, or minus the signal number
    std::string out;
    std::string err;
};

struct ChildRequest {
    std::vector<std::string> words;
    std::string directory;
    std::vector<std::string> environment;  // "NAME=value" entries, the whole environment
    std::string input;
    // The child's stack limit in bytes, when set; the room for a command line follows it.
    std::optional<unsigned long> stack_limit;
    // The largest file the child may write, when set (a write past it fails with EFBIG).
    std::optional<unsigned long> file_size_limit;
    // Signals the child starts with ignored, as a parent can hand them on.
    std::vector<int> ignored_signals;
    // A terminal (the slave side of a pseudo-terminal) for the background child to lead a new
    // session on, as its controlling terminal, in the terminal's foreground process group.
    std::string terminal;
};

ChildResult run_child(const ChildRequest& request);

// A child started in the background, in a process group of its own (or a session, see
// `ChildRequest::terminal`). Whatever way a test ends,
// the destructor kills the group and reaps the child if it is still running, so an early ASSERT
// leaves no child (and none of its children) behind.
class BackgroundChild {
public:
    // Standard input is `input` when given (the caller keeps its own descriptor), else /dev/null.
    BackgroundChild(const ChildRequest& request, const std::string& out_path, const std::string& err_path,
                    int input = -1);
    ~BackgroundChild();
    BackgroundChild(const BackgroundChild&) = delete;
    BackgroundChild& operator=(const BackgroundChild&) = delete;

    pid_t pid() const { return m_pid; }

    // The status (an exit code, or minus the signal), waiting as long as it takes.
    int wait();

    // The status, or nothing when the child had not ended within `timeout`: it is then killed
    // with its group and every process still working in `directory` (children that the run
    // moved to groups of their own).
    std::optional<int> wait_for(std::chrono::milliseconds timeout, const std::string& directory);

private:
    void kill_everything(const std::string& directory);

    pid_t m_pid = -1;
};

// Process ids whose current directory lies inside `directory`: every child of a run works in
// the repository, so a child left running by a run shows up here.
std::vector<int> processes_working_in(const std::string& directory);

// The processes' ids and command lines, one a line, for a failure message.
std::string describe_processes(const std::vector<int>& pids);

}  // namespace gvf::testing
