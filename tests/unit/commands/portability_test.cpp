/*
 * Exercises the wrappers around system calls that differ between platforms: pipes, temporary
 * files, the environment, and the calls used when files are replaced. What is expected of some of
 * them depends on the build, so the file test asks `system_call_forms()` which forms are in use
 * and picks its assertions from that. The last test pins that string itself for the builds it
 * knows.
 */
#include "commands/portability.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>
#if defined(__linux__)
#include <sys/xattr.h>
#endif
#include <unistd.h>

namespace gvf::commands {
namespace {

bool closes_on_exec(int fd)
{
    int flags = fcntl(fd, F_GETFD);
    // A failed call gives -1, which has every bit set and would pass the flag test on its own.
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
    // The last read expects the end of the data, which comes only once no write end is open;
    // otherwise it would block.
    close(ends[1]);
    // The zeroed buffer leaves a NUL after the three bytes, so it can be compared as a string.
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
    // The same inode shows that the name written back into `pattern` belongs to the open file.
    EXPECT_EQ(by_name.st_ino, info.st_ino);
    close(fd);
    unlink(pattern.c_str());

    std::string nowhere = "/nonexistent-gvf-directory/gvf-XXXXXX";
    // Cleared so that the ENOENT below must come from this call.
    errno = 0;
    EXPECT_EQ(make_cloexec_temporary_file(nowhere.data()), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(Portability, EnvironmentShowsChangesMadeSinceTheStart)
{
    // Adding a variable can move the environment array, so a pointer kept from the start of the
    // program could miss it.
    ASSERT_EQ(setenv("GVF_PORTABILITY_PROBE", "seen", 1), 0);
    int found = 0;
    for (char** entry = process_environment(); *entry != nullptr; ++entry) {
        found += std::string(*entry) == "GVF_PORTABILITY_PROBE=seen" ? 1 : 0;
    }
    unsetenv("GVF_PORTABILITY_PROBE");
    EXPECT_EQ(found, 1);
}

// The calls that replace working-tree files, in whichever form the build has them.
TEST(Portability, FileCallsSwapNamesCopyAttributesAndFindMounts)
{
    std::filesystem::path directory = std::filesystem::temp_directory_path() / "gvf-portability-files";
    // The directory's name is fixed, so leftovers of an earlier run that stopped at a failed
    // assertion have to go first.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directory(directory);
    std::string first = (directory / "first").string();
    std::string second = (directory / "second").string();
    for (const auto& [path, text] : {std::pair{first, "1"}, std::pair{second, "2"}}) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text, 1), 1);
        close(fd);
    }
    auto content = [](const std::string& path) {
        char byte = 0;
        int fd = open(path.c_str(), O_RDONLY);
        // A fatal assertion would not compile here, since it returns without a value and the
        // lambda returns a char.
        EXPECT_EQ(read(fd, &byte, 1), 1);
        close(fd);
        return byte;
    };
    int exchanged = exchange_paths(first.c_str(), second.c_str());
    if (system_call_forms().find("renameat2") != std::string_view::npos) {
        EXPECT_EQ(exchanged, 0) << std::strerror(errno);
        EXPECT_EQ(content(first), '2');
        EXPECT_EQ(content(second), '1');
    } else {
        // Without an exchanging call the wrapper reports ENOSYS and leaves the first file as it
        // was.
        EXPECT_EQ(exchanged, -1);
        EXPECT_EQ(errno, ENOSYS);
        EXPECT_EQ(content(first), '1');
    }

    int to = open(second.c_str(), O_RDWR);
    ASSERT_GE(to, 0);
#if defined(__linux__)
    // The spaces make this match a whole word of the list, not part of another.
    if (system_call_forms().find(" xattr ") != std::string_view::npos) {
        std::string attribute = "user.gvf-probe";
        // Some file systems refuse user attributes; the copy is then not checked.
        if (setxattr(first.c_str(), attribute.c_str(), "kept", 4, 0) == 0) {
            EXPECT_EQ(copy_extended_attributes(first.c_str(), to), 0);
            char value[8] = {};
            EXPECT_EQ(fgetxattr(to, attribute.c_str(), value, sizeof value), 4);
            EXPECT_EQ(std::string(value), "kept");
        }
    } else
#endif
    {
        // On Linux this is the `else` branch; elsewhere the block stands alone and runs
        // unconditionally. Having no attribute form counts as success.
        EXPECT_EQ(copy_extended_attributes(first.c_str(), to), 0);
    }
    close(to);

    EXPECT_FALSE(flags_forbid_replacing(first.c_str()));
    // The second argument is the directory that holds the first: a file in its own directory is no
    // mount point, while /proc under / is one.
    EXPECT_FALSE(is_mount_point(first.c_str(), directory.c_str()));
    EXPECT_TRUE(is_mount_point("/proc", "/"));
    std::filesystem::remove_all(directory);
}

// The build's choice reaches the code: forced POSIX forms are used, and glibc's own calls are
// found where they exist.
TEST(Portability, BuildChoosesTheForms)
{
#if defined(GVF_EXPECT_POSIX_FORMS)
    // The fourth word is a dash where the glibc string has `xattr`, so the file test's search for
    // it finds nothing and takes the other branch.
    EXPECT_EQ(system_call_forms(), "pipe+fcntl mkstemp+fcntl rename - - stat");
#elif defined(__GLIBC__)
    EXPECT_EQ(system_call_forms(), "pipe2 mkostemp renameat2 xattr fsflags statx");
#else
    // The skip message prints the forms found, so they can be read from the test log.
    GTEST_SKIP() << "no expectation for this system: " << system_call_forms();
#endif
}

}  // namespace
}  // namespace gvf::commands
