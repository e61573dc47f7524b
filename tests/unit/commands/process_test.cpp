#include "commands/process.hpp"

#include "commands/child_starter.hpp"
#include "commands/fatal.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace gvf::commands {
namespace {

// The raw wait status of a child that ends as `end` makes it.
template <typename End>
int raw_status_of(End end)
{
    pid_t pid = fork();
    if (pid == 0) {
        end();
        _exit(127);
    }
    int raw = 0;
    EXPECT_EQ(waitpid(pid, &raw, 0), pid);
    return raw;
}

TEST(DecodeWaitStatus, ExitCodeOrMinusTheSignal)
{
    EXPECT_EQ(decode_wait_status(raw_status_of([] { _exit(0); })), 0);
    EXPECT_EQ(decode_wait_status(raw_status_of([] { _exit(1); })), 1);
    EXPECT_EQ(decode_wait_status(raw_status_of([] { _exit(255); })), 255);
    EXPECT_EQ(decode_wait_status(raw_status_of([] { ::kill(::getpid(), SIGKILL); })), -9);
    EXPECT_EQ(decode_wait_status(raw_status_of([] {
                  ::signal(SIGTERM, SIG_DFL);
                  ::kill(::getpid(), SIGTERM);
              })),
              -SIGTERM);
}

// Children started on a starter's threads are told apart and waited for as if started here: each
// status is its own child's, each output its own, and a program that cannot be started stops the
// run when it is waited for.
TEST(ChildStarter, ChildrenStartedOnOtherThreadsAreTheirOwn)
{
    ChildStarter starter(4);
    std::vector<std::unique_ptr<Process>> children;
    for (int i = 0; i < 60; ++i) {
        SpawnOptions options;
        options.out = StreamSpec::pipe();
        options.starter = &starter;
        options.own_group = i % 2 == 0;
        children.push_back(std::make_unique<Process>(
            Command{"sh", "-c", "echo " + std::to_string(i) + "; exit " + std::to_string(i % 7)}, std::move(options)));
    }
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        Process& child = *children[static_cast<std::size_t>(i)];
        EXPECT_EQ(read_all(child.output().get()), std::to_string(i) + "\n");
        EXPECT_EQ(child.wait(), i % 7);
    }

    SpawnOptions missing;
    missing.starter = &starter;
    missing.missing_message = "no such program";
    Process never(Command{"/nonexistent/gvf-program"}, std::move(missing));
    EXPECT_THROW(never.wait(), FatalStop);
    EXPECT_THROW(never.wait(), FatalStop);
}

}  // namespace
}  // namespace gvf::commands
