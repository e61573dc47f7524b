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
    EXPECT_EQ(applied.out, "changed files:\n    *.c\n" + k_undo_line);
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
    EXPECT_EQ(applied.out, "changed files:\n    b.c\n" + k_undo_line);
    EXPECT_EQ(repo.read("b.c"), "int b;\n");
}

// A second run started while the first is under way is refused before it reads anything, at
// every point of the first run; neither run reports a wrong answer. The first is held by a `git`
// ahead of the real one until the second has ended.
TEST(Robustness, ARunThatHasBegunIsNotRefusedByALaterOne)
{
    struct Case {
        std::string name;
        std::string held_git_word;
    };
    const std::vector<Case> cases = {
        {"between its temporary indexes, in the unstaged-changes check", "diff-files"},
        {"while it writes the formatted files", "--filters"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        // A converted path, so that its new content comes from a `git cat-file --filters` of its own.
        repo.write(".gitattributes", "*.c text\n");
        repo.write("a.c", "int a;\n");
        repo.commit_all();
        repo.write("a.c", "int a;   \n");
        repo.git({"add", "a.c"});
        UserIndexCheck index(repo);
        Handshake first_git(repo, "first-git");
        ToolRun first_run;
        put_fake_git_on_path(repo, first_run, row.held_git_word, first_git.hold_action());
        ChildRequest request;
        request.words = {"git-varn-format"};
        request.directory = repo.path();
        request.environment = repo.environment(first_run);
        BackgroundChild first(request, repo.root() + "/first.out", repo.root() + "/first.err");
        ASSERT_TRUE(first_git.arrived()) << repo.read("../first.err");

        ChildResult second = repo.run_tool({"--force"});
        first_git.release();

        EXPECT_EQ(second.status, 2) << second.out;
        EXPECT_EQ(second.out, "");
        EXPECT_EQ(second.err, "error: another git-varn-format is running in this repository\n");
        EXPECT_EQ(first.wait(), 1) << repo.read("../first.err");
        EXPECT_EQ(repo.read("../first.out"), "changed files:\n    a.c\n" + k_undo_line);
        EXPECT_EQ(repo.read("a.c"), "int a;\n");
        index.expect_untouched();
    }
}

}  // namespace
}  // namespace gvf::testing
