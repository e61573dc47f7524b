// A commit that concludes a conflicted merge: the staged lines that count are the committer's
// own (resolutions and new edits), not the lines the other branch brought in.

#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace gvf::testing {
namespace {

using Lines = std::vector<std::string>;

// main and feature both change line 5 of a.c; feature also brings badly formatted lines to
// line 15 of a.c and to b.c. The merge stops at the conflict, which is resolved with a badly
// formatted line 5 and staged, together with a new bad line 10 of the committer's own.
void conclude_conflicted_merge(TempRepo& repo)
{
    repo.write("a.c", numbered(20));
    repo.write("b.c", numbered(20));
    repo.commit_all();
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.write("a.c", numbered(20, {{5, "int feature;"}, {15, "\tint from_feature;"}}));
    repo.write("b.c", numbered(20, {{3, "\tint from_feature;"}}));
    repo.commit_all();
    repo.git({"checkout", "-q", "main"});
    repo.write("a.c", numbered(20, {{5, "int main_side;"}}));
    repo.commit_all();
    ChildResult merged = repo.git({"merge", "-q", "feature"}, false);
    ASSERT_NE(merged.status, 0) << "the merge was meant to conflict";
    repo.write("a.c", numbered(20, {{5, "\tint resolved;"}, {10, "\tint mine;"}, {15, "\tint from_feature;"}}));
    repo.git({"add", "a.c"});
}

TEST(MergeConclusion, OnlyLinesThatDifferFromEveryParentCount)
{
    TempRepo repo;
    ASSERT_NO_FATAL_FAILURE(conclude_conflicted_merge(repo));
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({"--staged", "--diff", "-v", "--jobs=1"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(formatting_calls(repo), Lines{"--lines=5:5 --lines=10:10 --assume-filename=a.c"});
    EXPECT_EQ(diff_changes(result.out), (Lines{"-\tint resolved;", "+    int resolved;", "-\tint mine;", "+    int mine;"}));
    EXPECT_EQ(result.err.rfind("Concluding a merge: only lines that differ from HEAD and from MERGE_HEAD count\n", 0),
              0U)
        << result.err;
    index.expect_untouched();

    // A base the user names, and the working-tree mode, keep every line of the change.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--staged", "--diff", "--jobs=1", "HEAD~1"}, {"--diff", "--jobs=1"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        repo.clear_formatter_log();
        ChildResult all = repo.run_tool(args);
        EXPECT_EQ(all.status, 1) << all.err;
        EXPECT_EQ(formatting_calls(repo).size(), 2U) << repo.formatter_log();
        EXPECT_NE(diff_changes(all.out), diff_changes(result.out));
    }
}

// The pre-commit hook run by `git commit` to conclude the merge refuses the committer's own
// lines only: once they are formatted, the other branch's lines pass as they are.
TEST(MergeConclusion, TheHookChecksTheCommittersLinesOnly)
{
    TempRepo repo;
    ASSERT_NO_FATAL_FAILURE(conclude_conflicted_merge(repo));
    repo.write(".git/hooks/pre-commit", read_file(TempRepo::source_dir() + "/contrib/pre-commit"));
    ASSERT_EQ(chmod(repo.path(".git/hooks/pre-commit").c_str(), 0755), 0);

    ChildResult refused = repo.git({"commit", "-q", "--no-edit"}, false);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("+    int mine;"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("from_feature"), std::string::npos) << refused.err;

    repo.write("a.c", numbered(20, {{5, "int resolved;"}, {10, "int mine;"}, {15, "\tint from_feature;"}}));
    repo.git({"add", "a.c"});
    ChildResult passed = repo.git({"commit", "-q", "--no-edit"}, false);
    EXPECT_EQ(passed.status, 0) << passed.err;
    EXPECT_EQ(repo.git({"rev-list", "--count", "--merges", "HEAD"}).out, "1\n");
}

}  // namespace
}  // namespace gvf::testing
