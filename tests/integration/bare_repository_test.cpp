// Bare repositories, as a server has them: everything that reads only commits works there (the
// two-commit mode, ranges, reports), with the formatter run from the repository directory; what
// needs a working tree stops with a message.

#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace gvf::testing {
namespace {

using Lines = std::vector<std::string>;

const std::string k_bare = "../server.git";

// main: a.c clean; topic (two commits on main): a badly formatted line in a.c, then one in b.c.
// main then moves on with a badly formatted line of its own in c.c.
void make_history(TempRepo& repo)
{
    repo.write("a.c", numbered(5));
    repo.write("c.c", numbered(5));
    repo.commit_all();
    repo.git({"checkout", "-q", "-b", "topic"});
    repo.write("a.c", numbered(5, {{2, "int v2;  "}}));
    repo.commit_all();
    repo.write("b.c", numbered(3, {{3, "\tint v3;"}}));
    repo.commit_all();
    repo.git({"checkout", "-q", "main"});
    repo.write("c.c", numbered(5, {{4, "int v4;  "}}));
    repo.commit_all();
    repo.git({"clone", "-q", "--bare", repo.path(), repo.path(k_bare)});
}

// A formatter, configured by a path relative to where the run works, that logs the directory
// it runs in before it hands its words on to the stand-in.
void configure_logging_formatter(TempRepo& repo, const std::string& git_dir)
{
    std::filesystem::create_directories(repo.path(git_dir + "/tools"));
    std::string script = repo.path(git_dir + "/tools/fmt");
    std::ofstream(script) << "#!/bin/sh\npwd >> '" << repo.root() << "/directories'\nexec varn-format \"$@\"\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    repo.git({"--git-dir=" + repo.path(git_dir), "config", "varnFormat.binary", "tools/fmt"});
}

TEST(BareRepository, TwoCommitModesAndRangesWorkWithoutAWorkingTree)
{
    struct Case {
        std::string name;
        Lines args;
        Lines calls;
        Lines changes;
    };
    const Lines topic = {"-int v2;  ", "+int v2;", "-\tint v3;", "+    int v3;"};
    const std::vector<Case> cases = {
        {"two commits", {"--diff", "main", "topic"},
         {"--style=house --lines=2:2 --assume-filename=a.c", "--style=house --lines=1:3 --assume-filename=b.c",
          "--style=house --lines=4:4 --assume-filename=c.c"},
         topic},
        {"from the merge base", {"--diff", "--merge-base", "main", "topic"},
         {"--style=house --lines=2:2 --assume-filename=a.c", "--style=house --lines=1:3 --assume-filename=b.c"},
         topic},
        {"a three-dot range", {"--diff", "main...topic"},
         {"--style=house --lines=2:2 --assume-filename=a.c", "--style=house --lines=1:3 --assume-filename=b.c"},
         topic},
        {"one commit", {"--diff", "topic^!"}, {"--style=house --lines=1:3 --assume-filename=b.c"},
         {"-\tint v3;", "+    int v3;"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        make_history(repo);
        configure_logging_formatter(repo, k_bare);
        ToolRun run;
        run.args = row.args;
        run.args.insert(run.args.begin(), {"--style=house", "--jobs=1"});
        run.subdirectory = k_bare + "/refs";
        ChildResult result = repo.run_tool_with(run);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(diff_changes(result.out), row.changes);
        EXPECT_EQ(result.err, "");
        // No ignore list is asked for: the formatter would look for it around the repository
        // directory, which is not the project's.
        EXPECT_EQ(split_lines(repo.formatter_log()), row.calls);
        std::string directory = std::filesystem::canonical(repo.path(k_bare)).string();
        EXPECT_EQ(split_lines(repo.read("../directories")), Lines(row.calls.size(), directory));
        Lines left;
        for (const auto& entry : std::filesystem::directory_iterator(repo.path(k_bare))) {
            if (entry.path().filename().string().starts_with("varn-format-")) {
                left.push_back(entry.path().filename().string());
            }
        }
        EXPECT_EQ(left, Lines{});
    }
}

TEST(BareRepository, ReportsWorkWithoutAWorkingTree)
{
    TempRepo repo;
    make_history(repo);
    ToolRun run;
    run.subdirectory = k_bare;
    run.args = {"--report=json", "--style=house", "main...topic"};
    ChildResult json = repo.run_tool_with(run);
    EXPECT_EQ(json.status, 1) << json.err;
    EXPECT_EQ(json.err, "");
    EXPECT_NE(json.out.find("\"formatter_words\": [\"varn-format\", \"--style=house\", \"--lines=2:2\", "
                            "\"--assume-filename=a.c\"]"),
              std::string::npos)
        << json.out;
    run.args = {"--report=github", "--style=house", "topic^!"};
    ChildResult github = repo.run_tool_with(run);
    EXPECT_EQ(github.status, 1) << github.err;
    EXPECT_EQ(split_lines(github.out).front().rfind("::error file=b.c,line=3,endLine=3,", 0), 0U) << github.out;
}

// Beside a diff the verbose lines, the bare repository's own among them, go to standard error:
// standard output stays the patch.
TEST(BareRepository, VerboseLinesBesideADiffGoToStandardError)
{
    TempRepo repo;
    make_history(repo);
    ToolRun run;
    run.subdirectory = k_bare;
    run.args = {"-v", "--diff", "--style=house", "topic^!"};

    ChildResult result = repo.run_tool_with(run);

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out.rfind("diff --git a/b.c b/b.c\n", 0), 0U) << result.out;
    EXPECT_EQ(result.err.rfind("no working tree: no file is ignored\n", 0), 0U) << result.err;
}

TEST(BareRepository, ModesThatNeedAWorkingTreeStop)
{
    TempRepo repo;
    make_history(repo);
    ToolRun run;
    run.subdirectory = k_bare;

    run.args = {"--staged", "--diff"};
    ChildResult staged = repo.run_tool_with(run);
    EXPECT_EQ(staged.status, 2);
    EXPECT_EQ(staged.out, "");
    EXPECT_EQ(staged.err, "error: --staged needs a repository with a working tree\n");

    run.args = {"--diff"};
    ChildResult working_tree = repo.run_tool_with(run);
    EXPECT_EQ(working_tree.status, 2);
    EXPECT_EQ(working_tree.out, "");
    EXPECT_EQ(working_tree.err, "fatal: this operation must be run in a work tree\n");
    EXPECT_EQ(repo.formatter_log(), "");
}

}  // namespace
}  // namespace gvf::testing
