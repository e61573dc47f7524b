#include "commands/process.hpp"

#include <gtest/gtest.h>

#include <csignal>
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

}  // namespace
}  // namespace gvf::commands
