#include "commands/portability.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace gvf::commands {
namespace {

bool closes_on_exec(int fd)
{
    int flags = fcntl(fd, F_GETFD);
    return flags >= 0 && (flags & FD_CLOEXEC) != 0;
}

// Whichever form the build uses: no end may reach a child that was not handed it.
TEST(Portability, PipeEndsCloseOnExecAndCarryData)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(make_cloexec_pipe(ends), 0) << std::strerror(errno);
    EXPECT_TRUE(closes_on_exec(ends[0]));
    EXPECT_TRUE(closes_on_exec(ends[1]));
    ASSERT_EQ(write(ends[1], "abc", 3), 3);
    close(ends[1]);
    char buffer[8] = {};
    EXPECT_EQ(read(ends[0], buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer), "abc");
    EXPECT_EQ(read(ends[0], buffer, sizeof buffer), 0);
    close(ends[0]);
}

TEST(Portability, TemporaryFileIsPrivateAndClosesOnExec)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "gvf-portability-XXXXXX").string();
    int fd = make_cloexec_temporary_file(pattern.data());
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(pattern.find("XXXXXX"), std::string::npos) << pattern;
    EXPECT_TRUE(closes_on_exec(fd));
    struct stat info {};
    ASSERT_EQ(fstat(fd, &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    struct stat by_name {};
    ASSERT_EQ(stat(pattern.c_str(), &by_name), 0) << pattern;
    EXPECT_EQ(by_name.st_ino, info.st_ino);
    close(fd);
    unlink(pattern.c_str());

    std::string nowhere = "/nonexistent-gvf-directory/gvf-XXXXXX";
    errno = 0;
    EXPECT_EQ(make_cloexec_temporary_file(nowhere.data()), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(Portability, EnvironmentShowsChangesMadeSinceTheStart)
{
    ASSERT_EQ(setenv("GVF_PORTABILITY_PROBE", "seen", 1), 0);
    int found = 0;
    for (char** entry = process_environment(); *entry != nullptr; ++entry) {
        found += std::string(*entry) == "GVF_PORTABILITY_PROBE=seen" ? 1 : 0;
    }
    unsetenv("GVF_PORTABILITY_PROBE");
    EXPECT_EQ(found, 1);
}

// The build's choice reaches the code: forced POSIX forms are used, and glibc's own calls are
// found where they exist.
TEST(Portability, BuildChoosesTheForms)
{
#if defined(GVF_EXPECT_POSIX_FORMS)
    EXPECT_EQ(system_call_forms(), "pipe+fcntl mkstemp+fcntl");
#elif defined(__GLIBC__)
    EXPECT_EQ(system_call_forms(), "pipe2 mkostemp");
#else
    GTEST_SKIP() << "no expectation for this system: " << system_call_forms();
#endif
}

}  // namespace
}  // namespace gvf::commands
