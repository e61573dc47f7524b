// Names, settings and timing that must not change what a command does: pathspec magic and
// stage numbers in file names, a commit word that looks like an option, core.fileMode off, and a
// run that a later one starts beside it.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace gvf::testing {
namespace {

TEST(Robustness, NamesWithPathspecMagicAreGuardedAsThemselves)
{
    TempRepo repo;
    repo.write("y.c", "int y;\n");
    repo.write("*.c", "int star;\n");
    repo.write("a.c", "int a;\n");
    repo.commit_all();
    // ":y.c" read as a pathspec means "y.c", which has no unstaged edit: the guard must see the file itself.
    repo.write(":y.c", "int y; \n");
    repo.git({"--literal-pathspecs", "add", ":y.c"});
    repo.write(":y.c", "int y; \nint unstaged;\n");
    UserIndexCheck staged_index(repo);
    ChildResult refused = repo.run_tool({"--staged"});
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_NE(refused.err.find("have unstaged changes:\n"), std::string::npos) << refused.err;
    EXPECT_EQ(repo.read(":y.c"), "int y; \nint unstaged;\n");
    repo.git({"--literal-pathspecs", "rm", "-q", "-f", "--", ":y.c"});

    // "*.c" as a glob would also match a.c, whose unstaged edit is none of this run's business.
    repo.write("*.c", "int star;   \n");
    repo.git({"--literal-pathspecs", "add", "*.c"});
    repo.write("a.c", "int a;\nint b;\n");
    ChildResult applied = repo.run_tool({"--staged"});
    EXPECT_EQ(applied.status, 1) << applied.err;
    EXPECT_EQ(applied.out, "changed files:\n    *.c\n");
    EXPECT_EQ(repo.read("*.c"), "int star;\n");
    EXPECT_EQ(repo.read("a.c"), "int a;\nint b;\n");
    expect_no_temporary_index(repo);
}

TEST(Robustness, AStagedNameThatReadsAsAStageNumberFormatsItsOwnContent)
{
    TempRepo repo;
    repo.write("a.c", "int a;   \nint other;\n");
    repo.commit_all();
    repo.write("0:a.c", "int z; \n");
    repo.git({"--literal-pathspecs", "add", "0:a.c"});

    ChildResult result = repo.run_tool({"--staged"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(repo.read("0:a.c"), "int z;\n");
    EXPECT_EQ(repo.read("a.c"), "int a;   \nint other;\n");
}

TEST(Robustness, ADefaultCommitThatLooksLikeAnOptionIsRefused)
{
    TempRepo repo;
    repo.write("a.c", "int a;\n");
    repo.commit_all();
    repo.write("a.c", "int a;  \n");
    std::string target = repo.root() + "/written-by-git";
    ChildResult given = repo.run_tool({"--diff", "--commit=--output=" + target});
    EXPECT_EQ(given.status, 2);
    EXPECT_EQ(given.err, "error: '--output=" + target + "' is not a commit\n");
    repo.git({"config", "varnFormat.commit", "--output=" + target});
    ChildResult configured = repo.run_tool({"--diff"});
    EXPECT_EQ(configured.status, 2);
    EXPECT_FALSE(std::filesystem::exists(target));
    // A commit word of the user's own replaces the default, which then does not matter.
    EXPECT_EQ(repo.run_tool({"--diff", "HEAD"}).status, 1);
}

TEST(Robustness, WithoutTrustedFileModesAnExecutableBitIsNoChange)
{
    TempRepo repo;
    repo.git({"config", "core.fileMode", "false"});
    repo.write("a.c", "int a;\n");
    repo.write("b.c", "int b;\n");
    repo.commit_all();
    repo.write("a.c", "int a;\nint c;\n");
    ASSERT_EQ(chmod(repo.path("a.c").c_str(), 0755), 0);

    ChildResult unchanged = repo.run_tool({"--diff"});
    EXPECT_EQ(unchanged.status, 0) << unchanged.out;
    EXPECT_EQ(unchanged.out, "varn-format did not modify any files\n");

    repo.write("b.c", "int b;  \n");
    ASSERT_EQ(chmod(repo.path("b.c").c_str(), 0755), 0);
    repo.git({"add", "-A"});
    ChildResult applied = repo.run_tool({});
    EXPECT_EQ(applied.status, 1) << applied.err;
    EXPECT_EQ(applied.out, "changed files:\n    b.c\n");
    EXPECT_EQ(repo.read("b.c"), "int b;\n");
}

TEST(Robustness, ARunThatHasBegunIsNotRefusedByALaterOne)
{
    TempRepo repo;
    repo.write("a.c", "int a;\n");
    repo.commit_all();
    repo.write("a.c", "int a;   \n");
    repo.git({"add", "a.c"});

    // A `git` ahead of the real one holds the first run between its temporary indexes, in the
    // unstaged-changes check, long enough for a second run to try.
    std::string exec_path = repo.git({"--exec-path"}).out;
    std::string real_git = exec_path.substr(0, exec_path.find('\n')) + "/git";
    std::string marker = repo.root() + "/in-diff-files";
    repo.write("../slow-bin/git", "#!/bin/sh\n"
                                  "for word in \"$@\"; do\n"
                                  "    if [ \"$word\" = diff-files ]; then : > '" + marker + "'; sleep 2; fi\n"
                                  "done\n"
                                  "exec '" + real_git + "' \"$@\"\n");
    ASSERT_EQ(chmod((repo.root() + "/slow-bin/git").c_str(), 0755), 0);
    ToolRun first_run;
    for (const std::string& entry : repo.environment(first_run)) {
        if (entry.rfind("PATH=", 0) == 0) {
            first_run.env["PATH"] = repo.root() + "/slow-bin:" + entry.substr(5);
        }
    }
    ChildRequest request;
    request.words = {"git-varn-format"};
    request.directory = repo.path();
    request.environment = repo.environment(first_run);
    BackgroundChild first = start_child(request, repo.root() + "/first.out", repo.root() + "/first.err");
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(marker); }));

    ChildResult second = repo.run_tool({"--diff"});

    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.err, "error: another git-varn-format is running in this repository\n");
    EXPECT_EQ(wait_child(first), 1);
    EXPECT_EQ(repo.read("a.c"), "int a;\n");
    expect_no_temporary_index(repo);
}

}  // namespace
}  // namespace gvf::testing
