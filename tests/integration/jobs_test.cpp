/*
 * Checks that formatting files in parallel changes neither what the tool prints nor its exit
 * status nor the order in which it reports files. The fixture commits a hundred files and stages
 * an edit to each, and several tests take a run with one job as the reference for a run with more.
 * Two tests hold the formatting call for the first file, watch the formatter log for calls made
 * meanwhile, then release it and compare the finished output. Runs within a test share the
 * repository and that log, so the log is cleared before a held run.
 */
#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace gvf::testing {
namespace {

// A hundred changed files, in two directories so that the diff order differs from creation order.
class Jobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 100; ++i) {
            repo.write(name(i), "int a;\nint b;\nint c;\n");
        }
        m_base = repo.commit_all("base");
        for (int i = 0; i < 100; ++i) {
            repo.write(name(i), i % 3 == 0 ? "int a;\t\nint b;\nint c;  \n" : "int a;\n\tint b;\nint c;\n");
        }
        // The edits are staged but not committed, so runs with and without --staged both find them
        // against the base commit.
        repo.git({"add", "-A"});
    }

    static std::string name(int i) { return (i % 2 == 0 ? "even/" : "odd/") + std::to_string(i) + ".c"; }

    // Takes the arguments by value because it appends the job count to its own copy; callers must
    // not pass --jobs themselves.
    ChildResult run(int jobs, std::vector<std::string> args)
    {
        args.push_back("--jobs=" + std::to_string(jobs));
        return repo.run_tool(args);
    }

    void expect_same_for_one_and_eight(const std::vector<std::string>& args)
    {
        SCOPED_TRACE(::testing::PrintToString(args));
        ChildResult sequential = run(1, args);
        ChildResult parallel = run(8, args);
        EXPECT_EQ(parallel.status, sequential.status);
        EXPECT_EQ(parallel.out, sequential.out);
        EXPECT_EQ(parallel.err, sequential.err);
    }

    // A run in the background whose formatting call for `held` waits until `handshake` is
    // released; every other call runs on.
    std::unique_ptr<BackgroundChild> start_holding(const std::string& held, const Handshake& handshake,
                                                   std::vector<std::string> args)
    {
        ToolRun run;
        handshake.hold_formatter(run);
        run.env["VARN_FORMAT_HOLD_ONLY"] = held;
        ChildRequest request;
        request.words = {"git", "varn-format"};
        request.words.insert(request.words.end(), args.begin(), args.end());
        request.directory = repo.path();
        request.environment = repo.environment(run);
        return std::make_unique<BackgroundChild>(request, repo.root() + "/held.out", repo.root() + "/held.err");
    }

    TempRepo repo;
    std::string m_base;
};

TEST_F(Jobs, OutputTreesAndStatusesDoNotDependOnTheNumberOfJobs)
{
    // -v writes both tree ids, so equal output means equal trees.
    expect_same_for_one_and_eight({"-v", "--diff"});
    expect_same_for_one_and_eight({"-v", "--staged", "--diffstat"});
    expect_same_for_one_and_eight({"--style=warn", "--diff"});
    // Committing comes last because the runs above need the edits uncommitted. None of them
    // applies anything, as they only print diffs, so this commit holds the same edits and the
    // two-commit form can compare it with the base.
    std::string head = repo.commit_all("formatted later");
    expect_same_for_one_and_eight({"-v", "--diff", m_base, head});
}

TEST_F(Jobs, TheFirstFailingFileInDiffOrderIsReported)
{
    repo.write(name(41), "int a;\nFORMAT-FAIL\n");
    repo.write(name(12), "int a;\nFORMAT-FAIL\n");
    repo.git({"add", "-A"});
    for (int jobs : {1, 8}) {
        SCOPED_TRACE(jobs);
        ChildResult result = run(jobs, {"--diff"});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // The diff lists even/ before odd/, so even/12.c comes first.
        EXPECT_EQ(result.err, "varn-format: cannot format even/12.c\n"
                              "error: `varn-format --lines=2:2 --assume-filename=even/12.c` failed\n");
        EXPECT_FALSE(repo.exists(k_temporary_index));
        expect_no_scratch_directory(repo);
    }
}

TEST_F(Jobs, FilesAfterOneThatTakesLongAreFormattedMeanwhile)
{
    ChildResult sequential = run(1, {"-v", "--diff"});
    // Without this the log would still hold the 100 calls of the sequential run, and the count
    // below would be reached at once.
    repo.clear_formatter_log();
    Handshake first(repo, "first");
    // even/0.c comes first in diff order; the other 99 files must not wait for it.
    std::unique_ptr<BackgroundChild> tool = start_holding("even/0.c", first, {"-v", "--diff", "--jobs=3"});
    ASSERT_TRUE(first.arrived()) << repo.read("../held.err");

    // The 100 includes the held call itself, on top of the 99 others. The result is only stored
    // here: a fatal check before the release would leave the test with the formatter still held.
    bool others_done = wait_until([&] { return formatting_calls(repo).size() == 100; });
    first.release();
    std::optional<int> status = tool->wait_for(std::chrono::seconds(60), repo.path());

    EXPECT_TRUE(others_done) << formatting_calls(repo).size() << " files formatted while the first was held";
    ASSERT_TRUE(status.has_value()) << "the run did not end";
    EXPECT_EQ(*status, 1) << repo.read("../held.err");
    EXPECT_EQ(repo.read("../held.out"), sequential.out);
    EXPECT_EQ(repo.read("../held.err"), sequential.err);
}

TEST_F(Jobs, AFailureThatEndsEarlyWaitsForTheOutputOfTheFilesBeforeIt)
{
    // In diff order even/0.c, even/10.c, even/12.c: the third fails, every file warns.
    repo.write(name(12), "int a;\nFORMAT-FAIL\n");
    repo.git({"add", "-A"});
    ChildResult sequential = run(1, {"--style=warn", "--diff"});
    ASSERT_EQ(sequential.status, 2);
    // One warning for each file up to and including the failing one. Warnings of files after
    // even/12.c must not appear, even if a parallel run has already formatted some of them.
    ASSERT_EQ(sequential.err, "varn-format: warning: style \"warn\" is deprecated\n"
                              "varn-format: warning: style \"warn\" is deprecated\n"
                              "varn-format: warning: style \"warn\" is deprecated\n"
                              "varn-format: cannot format even/12.c\n"
                              "error: `varn-format --style=warn --lines=2:2 --assume-filename=even/12.c` failed\n");
    repo.clear_formatter_log();
    Handshake first(repo, "first");
    std::unique_ptr<BackgroundChild> tool = start_holding("even/0.c", first, {"--style=warn", "--diff", "--jobs=3"});
    ASSERT_TRUE(first.arrived()) << repo.read("../held.err");

    // Seeing the call for even/12.c in the log while even/0.c is held shows that it ran ahead of
    // its turn. Its error must still come after the warnings of the two files before it.
    bool failed_meanwhile = wait_until([&] {
        for (const std::string& call : formatting_calls(repo)) {
            if (call == "--style=warn --lines=2:2 --assume-filename=even/12.c") {
                return true;
            }
        }
        return false;
    });
    first.release();
    std::optional<int> status = tool->wait_for(std::chrono::seconds(60), repo.path());

    EXPECT_TRUE(failed_meanwhile);
    ASSERT_TRUE(status.has_value()) << "the run did not end";
    EXPECT_EQ(*status, 2);
    EXPECT_EQ(repo.read("../held.out"), "");
    EXPECT_EQ(repo.read("../held.err"), sequential.err);
    EXPECT_FALSE(repo.exists(k_temporary_index));
    expect_no_scratch_directory(repo);
}

TEST_F(Jobs, AppliesTheSameFilesForEveryNumberOfJobs)
{
    ChildResult result = run(8, {});
    EXPECT_EQ(result.status, 1) << result.err;
    std::string expected = "changed files:\n";
    for (const char* folder : {"even/", "odd/"}) {
        std::vector<std::string> names;
        for (int i = 0; i < 100; ++i) {
            if (name(i).rfind(folder, 0) == 0) {
                names.push_back(name(i));
            }
        }
        // Sorted as strings, not numbers, to match diff order: even/10.c and even/18.c come before
        // even/2.c.
        std::sort(names.begin(), names.end());
        for (const std::string& file : names) {
            expected += "    " + file + "\n";
        }
    }
    EXPECT_EQ(result.out, expected + k_undo_line);
    EXPECT_EQ(repo.read(name(3)), "int a;\nint b;\nint c;\n");
    EXPECT_EQ(repo.read(name(4)), "int a;\n    int b;\nint c;\n");
}

TEST(JobsOption, ValuesThatAreNotPositiveIntegersAreOptionErrors)
{
    TempRepo repo;
    for (const char* value : {"0", "x", "-1", "1.5", ""}) {
        SCOPED_TRACE(value);
        ChildResult result = repo.run_tool({std::string("--jobs=") + value});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("error: option -j/--jobs: invalid value: '" + std::string(value) +
                                  "'"),
                  std::string::npos)
            << result.err;
    }
    // The same check applies to a value from the configuration, and the message must then name the
    // key instead of the option.
    repo.git({"config", "varnFormat.jobs", "many"});
    ChildResult configured = repo.run_tool({});
    EXPECT_EQ(configured.status, 2);
    EXPECT_NE(configured.err.find("varnFormat.jobs"), std::string::npos) << configured.err;
}

}  // namespace
}  // namespace gvf::testing
