#include "support/child.hpp"

#include "commands/fd.hpp"
#include "commands/process.hpp"
#include "commands/run.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace gvf::testing {

namespace {

std::vector<char*> pointers(std::vector<std::string>& words)
{
    std::vector<char*> result;
    for (std::string& word : words) {
        result.push_back(word.data());
    }
    result.push_back(nullptr);
    return result;
}

[[noreturn]] void exec_in_child(const ChildRequest& request, int in, int out, int err)
{
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!request.directory.empty() && chdir(request.directory.c_str()) != 0) {
        _exit(126);
    }
    std::vector<std::string> words = request.words;
    std::vector<std::string> environment = request.environment;
    std::vector<char*> argv = pointers(words);
    std::vector<char*> envp = pointers(environment);
    // Look the program up on the PATH of the given environment.
    for (const std::string& entry : environment) {
        if (entry.rfind("PATH=", 0) == 0) {
            setenv("PATH", entry.c_str() + 5, 1);
        }
    }
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

}  // namespace

ChildResult run_child(const ChildRequest& request)
{
    commands::Pipe in = commands::make_pipe();
    commands::Pipe out = commands::make_pipe();
    commands::Pipe err = commands::make_pipe();
    pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        exec_in_child(request, in.read.get(), out.write.get(), err.write.get());
    }
    in.read.close();
    out.write.close();
    err.write.close();

    ChildResult result;
    std::string_view input = request.input;
    fcntl(in.write.get(), F_SETFL, O_NONBLOCK);
    char buffer[65536];
    while (out.read.valid() || err.read.valid()) {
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
            continue;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (polled[i].revents == 0) {
                continue;
            }
            if (in.write.valid() && polled[i].fd == in.write.get()) {
                ssize_t written = write(in.write.get(), input.data(), input.size());
                if (written > 0) {
                    input.remove_prefix(static_cast<std::size_t>(written));
                } else if (written < 0 && errno != EAGAIN) {
                    input = {};
                }
                continue;
            }
            bool is_out = out.read.valid() && polled[i].fd == out.read.get();
            commands::Fd& fd = is_out ? out.read : err.read;
            ssize_t got = read(fd.get(), buffer, sizeof buffer);
            if (got <= 0) {
                fd.close();
            } else {
                (is_out ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    in.write.close();
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    result.status = commands::decode_wait_status(raw);
    return result;
}

BackgroundChild start_child(const ChildRequest& request, const std::string& out_path, const std::string& err_path)
{
    int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_t pid = fork();
    if (pid == 0) {
        exec_in_child(request, in, out, err);
    }
    close(in);
    close(out);
    close(err);
    return BackgroundChild{pid};
}

int wait_child(BackgroundChild& child)
{
    int raw = 0;
    while (waitpid(child.pid, &raw, 0) < 0 && errno == EINTR) {
    }
    child.pid = -1;
    return commands::decode_wait_status(raw);
}

}  // namespace gvf::testing
