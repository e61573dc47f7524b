// The README's CI recipe in the checkout CI systems make: a shallow clone of the pull
// request's branch alone, from a repository reached through file://. Too little history stops
// the run with a hint; the recipe's fetch brings enough for the merge base.

#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

const std::string k_clone = "../clone";

// The shell commands of the README's "CI check" recipe: its first sh block.
std::string readme_ci_recipe()
{
    const std::string readme = read_file(TempRepo::source_dir() + "/README.md");
    std::size_t section = readme.find("### CI check");
    std::size_t start = readme.find("```sh\n", section);
    std::size_t end = readme.find("```", start + 6);
    if (section == std::string::npos || start == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "the README has no CI recipe";
        return "";
    }
    return readme.substr(start + 6, end - start - 6);
}

// main has ten commits; feature leaves it at main~4, moves b.c with an edit and adds a badly
// formatted line to a.c; main then fixes an old line of c.c (which the pull request must not
// be charged with) and goes on.
void make_upstream(TempRepo& upstream)
{
    upstream.write("a.c", numbered(5));
    upstream.write("b.c", numbered(8, {{3, "int v3; "}}));
    upstream.write("c.c", numbered(5, {{2, "int v2; "}}));
    upstream.commit_all();
    for (int i = 2; i <= 6; ++i) {
        upstream.write("m.c", numbered(i));
        upstream.commit_all();
    }
    upstream.git({"checkout", "-q", "-b", "feature"});
    upstream.write("a.c", numbered(5, {{4, "\tint f4;"}}));
    upstream.git({"mv", "b.c", "moved.c"});
    upstream.write("moved.c", numbered(8, {{3, "int v3; "}, {6, "\tint f6;"}}));
    upstream.commit_all();
    upstream.git({"checkout", "-q", "main"});
    upstream.write("c.c", numbered(5));
    for (int i = 7; i <= 10; ++i) {
        upstream.write("m.c", numbered(i));
        upstream.commit_all();
    }
}

ChildResult in_clone(TempRepo& upstream, const std::vector<std::string>& words)
{
    ChildRequest request;
    request.words = words;
    request.directory = upstream.path(k_clone);
    request.environment = upstream.environment(ToolRun{});
    return run_child(request);
}

ChildResult tool_in_clone(TempRepo& upstream, const std::vector<std::string>& args)
{
    ToolRun run;
    run.args = args;
    run.subdirectory = k_clone;
    return upstream.run_tool_with(run);
}

TEST(CiRecipe, WorksInAShallowSingleBranchCloneAndTooLittleHistoryGivesAHint)
{
    TempRepo upstream;
    make_upstream(upstream);
    upstream.git({"clone", "-q", "--depth=1", "--single-branch", "--branch", "feature",
                  "file://" + upstream.path(), upstream.path(k_clone)});
    ASSERT_EQ(in_clone(upstream, {"git", "rev-parse", "--is-shallow-repository"}).out, "true\n");
    UserIndexCheck index(upstream, k_clone + "/.git/index");
    const std::string hint = "hint: the history is shallow; fetch more of it (git fetch --deepen=N, or --unshallow)\n";

    // The last commit's parent was cut off: no silent root commit that formats whole files.
    ChildResult head_only = tool_in_clone(upstream, {"--diff", "HEAD^!"});
    EXPECT_EQ(head_only.status, 2);
    EXPECT_EQ(head_only.out, "");
    EXPECT_EQ(head_only.err, "error: the parent of 'HEAD' is not in this repository\n" + hint);

    // The base branch fetched as shallowly: the two histories do not meet.
    ChildResult fetch = in_clone(upstream, {"git", "fetch", "-q", "--depth=1", "origin",
                                            "+refs/heads/main:refs/remotes/origin/main"});
    ASSERT_EQ(fetch.status, 0) << fetch.err;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--diff", "--merge-base", "origin/main", "HEAD"},
          std::vector<std::string>{"--diff", "origin/main...HEAD"}, std::vector<std::string>{"--merge-base", "origin/main"}}) {
        SCOPED_TRACE(args[1]);
        ChildResult result = tool_in_clone(upstream, args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "error: no merge base of 'origin/main' and 'HEAD'\n" + hint);
    }
    EXPECT_EQ(upstream.formatter_log(), "");

    // One file at a time, so that the calls come in file order.
    ASSERT_EQ(in_clone(upstream, {"git", "config", "varnFormat.jobs", "1"}).status, 0);
    ChildResult recipe = in_clone(upstream, {"sh", "-e", "-c", readme_ci_recipe()});

    EXPECT_EQ(recipe.status, 1) << recipe.err;
    EXPECT_EQ(formatting_calls(upstream),
              (std::vector<std::string>{"--lines=4:4 --assume-filename=a.c", "--lines=6:6 --assume-filename=moved.c"}));
    EXPECT_EQ(diff_changes(recipe.out),
              (std::vector<std::string>{"-\tint f4;", "+    int f4;", "-\tint f6;", "+    int f6;"}));
    index.expect_untouched();
}

}  // namespace
}  // namespace gvf::testing
