// Partially staged files: --merge carries the formatting into the unstaged edits, or, when the
// two meet on one line, changes nothing at all.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace gvf::testing {
namespace {

const std::string k_clean = numbered(20);

// a.c: line 2 staged with trailing blanks, line 18 edited on top and not staged.
void make_partly_staged_file(TempRepo& repo, const std::string& unstaged_line_18)
{
    repo.write("a.c", k_clean);
    repo.write("b.c", k_clean);
    repo.commit_all();
    repo.write("a.c", numbered(20, {{2, "int v2;   "}}));
    repo.git({"add", "a.c"});
    repo.write("a.c", numbered(20, {{2, "int v2;   "}, {18, unstaged_line_18}}));
}

TEST(Merge, TheFormattingIsCarriedIntoUnstagedEdits)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string a_after;
    };
    const std::vector<Case> cases = {
        // The staged line is formatted; the unstaged edit stays exactly as it is.
        {"staged", {"--staged", "--merge"}, numbered(20, {{18, "int v18; // not staged  "}})},
        {"staged, short option", {"--staged", "-m"}, numbered(20, {{18, "int v18; // not staged  "}})},
        // The working copy is what is formatted, its unstaged edit included.
        {"working tree", {"--merge"}, numbered(20, {{18, "int v18; // not staged"}})},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        make_partly_staged_file(repo, "int v18; // not staged  ");
        repo.write("b.c", numbered(20, {{5, "\tint v5;"}}));
        repo.git({"add", "b.c"});
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(row.args);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "changed files:\n    a.c\n    b.c\n" + k_undo_line);
        EXPECT_EQ(repo.read("a.c"), row.a_after);
        EXPECT_EQ(repo.read("b.c"), numbered(20, {{5, "    int v5;"}}));
        index.expect_untouched();
    }
}

TEST(Merge, AnUnstagedEditOnAFormattedLineChangesNothing)
{
    TempRepo repo;
    make_partly_staged_file(repo, "int v18;");
    // The staged line 2 is edited again in the working copy: its formatting meets that edit.
    const std::string a_before = numbered(20, {{2, "int v2;   // edited again"}});
    repo.write("a.c", a_before);
    repo.write("b.c", numbered(20, {{5, "\tint v5;"}}));
    repo.git({"add", "b.c"});
    const std::string b_before = repo.read("b.c");
    UserIndexCheck index(repo);

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--staged", "--merge"}, {"--staged", "--merge", "--patch"}}) {
        SCOPED_TRACE(args.back());
        ChildResult result = repo.run_tool(args);

        EXPECT_EQ(result.status, 2) << result.out;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "error: the formatting of a.c conflicts with its unstaged changes\n"
                  "hint: stage or stash the unstaged changes of the files named, then run again;\n"
                  "hint: or run with -f to write the formatting over them, which discards those changes\n");
        EXPECT_EQ(repo.read("a.c"), a_before);
        EXPECT_EQ(repo.read("b.c"), b_before);
        index.expect_untouched();
    }
}

// Git's merge refuses a binary-looking content: the run says so, and writes nothing.
TEST(Merge, ABinaryLookingWorkingCopyIsRefusedWithItsReason)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--staged", "--merge"}, {"--staged", "--merge", "--patch"}}) {
        SCOPED_TRACE(args.back());
        TempRepo repo;
        make_partly_staged_file(repo, "int v18;");
        const std::string binary = numbered(20, {{2, "int v2;   "}, {18, std::string("int v18;\0", 9)}});
        repo.write("a.c", binary);
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(args);

        EXPECT_EQ(result.status, 2) << result.out;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "error: cannot merge the formatting into a.c: it looks binary to git merge-file\n");
        EXPECT_EQ(repo.read("a.c"), binary);
        index.expect_untouched();
    }
}

TEST(Merge, ForceInTheStagedModeStillDiscardsTheUnstagedEdits)
{
    TempRepo repo;
    make_partly_staged_file(repo, "int v18; // not staged");
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({"--staged", "--force"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(repo.read("a.c"), k_clean);
    index.expect_untouched();
}

// With --patch the hunks offered are those of the merged content against the working copy.
TEST(Merge, PatchOffersTheMergedHunks)
{
    TempRepo repo;
    make_partly_staged_file(repo, "int v18; // not staged  ");
    UserIndexCheck index(repo);
    ToolRun run;
    run.args = {"--staged", "--merge", "--patch"};
    run.input = "y\n";

    ChildResult result = repo.run_tool_with(run);

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.out.find("(1/1) Apply this hunk to worktree"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("index and worktree"), std::string::npos) << result.out;
    EXPECT_EQ(repo.read("a.c"), numbered(20, {{18, "int v18; // not staged  "}}));
    index.expect_untouched();
}

// Ctrl-C at the hunk prompt reaches the foreground process group: the run ends quietly with the
// status a shell shows for it, and the files are as they were.
TEST(Merge, InterruptAtTheHunkPromptEndsQuietly)
{
    TempRepo repo;
    make_partly_staged_file(repo, "int v18;");
    repo.git({"add", "a.c"});
    const std::string a_before = repo.read("a.c");
    UserIndexCheck index(repo);
    int answers[2];
    ASSERT_EQ(pipe(answers), 0);
    ChildRequest request;
    request.words = {"git-varn-format", "--patch"};
    request.directory = repo.path();
    request.environment = repo.environment(ToolRun{});
    BackgroundChild tool(request, repo.root() + "/tool.out", repo.root() + "/tool.err", answers[0]);
    close(answers[0]);
    bool asked = wait_until([&] { return repo.read("../tool.out").find("Apply this hunk") != std::string::npos; });

    ASSERT_EQ(kill(-tool.pid(), SIGINT), 0);
    std::optional<int> status = tool.wait_for(std::chrono::seconds(30), repo.path());
    close(answers[1]);

    ASSERT_TRUE(asked) << repo.read("../tool.out") << repo.read("../tool.err");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 130) << repo.read("../tool.err");
    EXPECT_EQ(repo.read("../tool.err").find("returned"), std::string::npos) << repo.read("../tool.err");
    EXPECT_EQ(repo.read("../tool.err").find("error:"), std::string::npos) << repo.read("../tool.err");
    EXPECT_EQ(repo.read("a.c"), a_before);
    index.expect_untouched();
}

}  // namespace
}  // namespace gvf::testing
