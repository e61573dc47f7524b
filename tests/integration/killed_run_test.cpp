// A run killed outright (SIGKILL) among its renames: its way back is recorded before the first,
// so --undo puts back the files it replaced and takes those it had not replaced yet as back
// already; what it left under temporary names goes only where an object holds its content.

#include "commands/portability.hpp"
#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gvf::testing {
namespace {

// A read lease on a file: the kernel holds up whoever opens it for writing until the lease goes,
// and `writer_waits` sees that someone does. The lease's signal is one whose default is to be
// ignored, so that the test process is not ended by it.
class ReadLease {
public:
    explicit ReadLease(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        m_taken = m_fd >= 0 && fcntl(m_fd, F_SETSIG, SIGURG) == 0 && fcntl(m_fd, F_SETLEASE, F_RDLCK) == 0;
    }
    ~ReadLease() { release(); }
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;

    bool taken() const { return m_taken; }
    bool writer_waits() const
    {
        return wait_until([&] { return fcntl(m_fd, F_GETLEASE) == F_UNLCK; });
    }
    void release()
    {
        if (m_fd >= 0) {
            fcntl(m_fd, F_SETLEASE, F_UNLCK);
            close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd;
    bool m_taken = false;
};

// The file of `files` whose name begins with `prefix`, or "".
std::string named_like(const std::vector<std::string>& files, const std::string& prefix)
{
    for (const std::string& path : files) {
        if (std::filesystem::path(path).filename().string().starts_with(prefix)) {
            return path;
        }
    }
    return "";
}

// a.c and sub/b.c are swapped with their new contents first; z.c, of two hard links, is written in
// place (-f) after them, and the run is killed while it waits to open z.c.
TEST(KilledRun, IsUndoneFileByFileAndLeavesNoCopyOfTheUsersThatNoObjectHolds)
{
    struct Case {
        std::string name;
        bool filtered;         // every file passes through a filter, whose clean form alone is stored
        // A file left under a temporary name (a.c's old file where names are swapped) is changed
        // after the kill.
        bool leftover_edited;
    };
    const std::vector<Case> cases = {
        {"as the run left it", false, false},
        {"filtered files", true, false},
        {"a file left changed after the kill", false, true},
    };
    const std::vector<std::string> names = {"a.c", "sub/b.c", "z.c"};
    bool swaps = commands::system_call_forms().find("renameat2") != std::string_view::npos;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        if (row.filtered) {
            for (const std::string way : {"clean", "smudge"}) {
                repo.git({"config", "filter.rot13." + way, "tr A-Za-z N-ZA-Mn-za-m"});
            }
            repo.write(".gitattributes", "*.c filter=rot13\n");
        }
        for (const std::string& name : names) {
            repo.write(name, "int x;\n");
        }
        repo.commit_all();
        for (const std::string& name : names) {
            repo.write(name, "int x;  \n");
        }
        ASSERT_EQ(link(repo.path("z.c").c_str(), (repo.root() + "/z.link").c_str()), 0);
        UserIndexCheck index(repo);
        ReadLease lease(repo.path("z.c"));
        if (!lease.taken()) {
            GTEST_SKIP() << "this file system gives no lease on a file";
        }

        {
            BackgroundChild tool(tool_request(repo, ToolRun{}, {"-f"}), repo.root() + "/tool.out",
                                 repo.root() + "/tool.err");
            ASSERT_TRUE(lease.writer_waits()) << repo.read("../tool.err");
            ASSERT_EQ(kill(tool.pid(), SIGKILL), 0);
            EXPECT_EQ(tool.wait(), -SIGKILL);
        }
        lease.release();
        EXPECT_EQ(repo.read("a.c"), "int x;\n");
        EXPECT_EQ(repo.read("sub/b.c"), "int x;\n");
        EXPECT_EQ(repo.read("z.c"), "int x;  \n");
        // The copy of z.c's new content, and where two names can be swapped, the two old files
        // kept for putting back.
        std::vector<std::string> left = stray_files(repo);
        ASSERT_EQ(left.size(), swaps ? 3U : 1U);
        std::string z_copy = named_like(left, ".z.c.varn-format-");
        EXPECT_EQ(read_file(z_copy), "int x;\n");
        std::string a_old = named_like(left, ".a.c.varn-format-");
        if (swaps) {
            EXPECT_EQ(read_file(a_old), "int x;  \n");
        }
        std::string edited = swaps ? a_old : z_copy;
        if (row.leftover_edited) {
            std::ofstream(edited, std::ios::app) << "int mine;\n";
        }

        ChildResult undone = repo.run_tool({"--undo"});

        EXPECT_EQ(undone.status, 1) << undone.err;
        EXPECT_EQ(undone.out, "changed files:\n    a.c\n    sub/b.c\n" + k_undo_line);
        for (const std::string& name : names) {
            EXPECT_EQ(repo.read(name), "int x;  \n") << name;
        }
        struct stat status {};
        ASSERT_EQ(lstat(repo.path("z.c").c_str(), &status), 0);
        EXPECT_EQ(status.st_nlink, 2U);
        if (row.leftover_edited) {
            std::string shown = std::filesystem::path(edited).filename().string();
            EXPECT_EQ(undone.err, "warning: kept " + shown + ", which a killed run left: no object holds its content\n");
            EXPECT_EQ(stray_files(repo), std::vector<std::string>{edited});
            EXPECT_NE(read_file(edited).find("int mine;"), std::string::npos);
        } else {
            EXPECT_EQ(undone.err, "");
            EXPECT_EQ(stray_files(repo), std::vector<std::string>{});
        }
        index.expect_untouched();
    }
}

}  // namespace
}  // namespace gvf::testing
