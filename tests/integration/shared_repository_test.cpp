// Runs at the same time in one repository: runs that write no working file (a diff, a
// diffstat, every check a server makes) share the repository with each other and wait for a
// run that writes; a run that writes is refused while any other runs. Each run keeps its files
// in the repository directory under names of its own, and a run that holds the repository
// alone removes what killed runs left.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"
#include "trees/scratch_directory.hpp"
#include "trees/temporary_index.hpp"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

using Lines = std::vector<std::string>;

const std::string k_waiting = "waiting for another git-varn-format in this repository to end\n";

// a.c with a badly formatted line staged, and the same line badly formatted again, another way,
// in the working tree.
void make_staged_and_unstaged_edits(TempRepo& repo)
{
    repo.write("a.c", numbered(5));
    repo.commit_all();
    repo.write("a.c", numbered(5, {{2, "int v2;  "}}));
    repo.git({"add", "a.c"});
    repo.write("a.c", numbered(5, {{2, "\tint v2;"}}));
}

ChildRequest tool_request(TempRepo& repo, const ToolRun& run)
{
    ChildRequest request;
    request.words = {"git", "varn-format"};
    request.words.insert(request.words.end(), run.args.begin(), run.args.end());
    request.directory = repo.path();
    request.environment = repo.environment(run);
    return request;
}

TEST(SharedRepository, RunsThatWriteNothingRunTogetherAndARunThatWritesIsRefused)
{
    TempRepo repo;
    make_staged_and_unstaged_edits(repo);
    UserIndexCheck index(repo);
    Handshake formatter(repo, "formatter");
    ToolRun held;
    held.args = {"--staged", "--diff"};
    formatter.hold_formatter(held);
    BackgroundChild first(tool_request(repo, held), repo.root() + "/first.out", repo.root() + "/first.err");
    ASSERT_TRUE(formatter.arrived()) << "the first run never reached the formatter: " << repo.read("../first.err");
    // The held run keeps no file in the repository while its formatter runs: no index, and the
    // writer's directory only once an output needs storing.
    EXPECT_EQ(run_files_named(repo, trees::k_scratch_basename).size(), 0U);
    EXPECT_EQ(run_files_named(repo, trees::k_temp_index_basename).size(), 0U);

    ChildResult second = repo.run_tool({"--diff"});
    ChildResult stat = repo.run_tool({"--diffstat"});
    ChildResult writing = repo.run_tool({"--force"});
    formatter.release();
    std::optional<int> first_status = first.wait_for(std::chrono::seconds(60), repo.path());

    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_EQ(diff_changes(second.out), (Lines{"-\tint v2;", "+    int v2;"}));
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(stat.status, 1) << stat.err;
    EXPECT_EQ(split_lines(stat.out).front(), " a.c | 2 +-");
    EXPECT_EQ(writing.status, 2);
    EXPECT_EQ(writing.out, "");
    EXPECT_EQ(writing.err, "error: another git-varn-format is running in this repository\n");
    ASSERT_TRUE(first_status.has_value()) << "the first run did not end";
    EXPECT_EQ(*first_status, 1) << repo.read("../first.err");
    EXPECT_EQ(diff_changes(repo.read("../first.out")), (Lines{"-int v2;  ", "+int v2;"}));
    EXPECT_EQ(repo.read("../first.err"), "");
    EXPECT_EQ(repo.read("a.c"), numbered(5, {{2, "\tint v2;"}}));
    expect_no_scratch_directory(repo);
    index.expect_untouched();
}

TEST(SharedRepository, ARunThatWritesNothingWaitsForOneThatWritesAndReadsWhatItWrote)
{
    TempRepo repo;
    make_staged_and_unstaged_edits(repo);
    repo.git({"add", "a.c"});
    // What sharing runs killed by SIGKILL leave: removed by the next run that holds the
    // repository alone, never by one that shares it.
    const std::string left_index = ".git/" + std::string(trees::k_temp_index_basename) + ".shared-1-0badf00d";
    const std::string left_scratch = ".git/" + std::string(trees::k_scratch_basename) + ".shared-1-0badf00d";
    repo.write(left_index, "left by a killed run");
    repo.write(left_index + ".lock", "");
    repo.write(left_scratch + "/0", "left by a killed run");
    ChildResult sharing = repo.run_tool({"--diff", "--staged"});
    EXPECT_EQ(sharing.status, 1) << sharing.err;
    EXPECT_TRUE(repo.exists(left_index) && repo.exists(left_scratch + "/0"));

    UserIndexCheck index(repo);
    Handshake formatter(repo, "formatter");
    ToolRun held;
    formatter.hold_formatter(held);
    BackgroundChild writer(tool_request(repo, held), repo.root() + "/writer.out", repo.root() + "/writer.err");
    ASSERT_TRUE(formatter.arrived()) << "the writing run never reached the formatter: " << repo.read("../writer.err");
    EXPECT_FALSE(repo.exists(left_index) || repo.exists(left_index + ".lock") || repo.exists(left_scratch));

    ToolRun diff;
    diff.args = {"--diff"};
    BackgroundChild reader(tool_request(repo, diff), repo.root() + "/reader.out", repo.root() + "/reader.err");
    bool waited = wait_until([&] { return repo.read("../reader.err") == k_waiting; });
    formatter.release();
    std::optional<int> writer_status = writer.wait_for(std::chrono::seconds(60), repo.path());
    std::optional<int> reader_status = reader.wait_for(std::chrono::seconds(60), repo.path());

    EXPECT_TRUE(waited) << repo.read("../reader.err");
    ASSERT_TRUE(writer_status.has_value() && reader_status.has_value());
    EXPECT_EQ(*writer_status, 1) << repo.read("../writer.err");
    EXPECT_EQ(repo.read("../writer.out"), "changed files:\n    a.c\n" + k_undo_line);
    // The reader read the working tree as the writer left it: formatted.
    EXPECT_EQ(*reader_status, 0) << repo.read("../reader.err");
    EXPECT_EQ(repo.read("../reader.out"), "varn-format did not modify any files\n");
    EXPECT_EQ(repo.read("../reader.err"), k_waiting);
    EXPECT_EQ(repo.read("a.c"), numbered(5, {{2, "    int v2;"}}));
    expect_no_scratch_directory(repo);
    index.expect_untouched();
}

}  // namespace
}  // namespace gvf::testing
