// The unstaged-changes check judges by content, not by the index's stat data; files outside the
// sparse checkout are never written.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace gvf::testing {
namespace {

TEST(UnstagedCheck, StaleStatDataIsNoUnstagedChange)
{
    struct Case {
        std::string name;
        std::function<std::string(TempRepo&)> disturb;  // returns the top level to run in
    };
    const std::vector<Case> cases = {
        {"a file touched after it was staged",
         [](TempRepo& repo) {
             struct timespec times[2] = {{2000000000, 0}, {2000000000, 0}};
             EXPECT_EQ(utimensat(AT_FDCWD, repo.path("a.c").c_str(), times, 0), 0);
             return std::string();
         }},
        {"a repository copied elsewhere",
         [](TempRepo& repo) {
             std::filesystem::copy(repo.path(), repo.path("../copy"), std::filesystem::copy_options::recursive);
             return std::string("../copy");
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        repo.write("a.c", "int a;\n");
        repo.commit_all();
        repo.write("a.c", "int a;  \n");
        repo.git({"add", "a.c"});
        std::string top = row.disturb(repo);
        ChildResult stale = repo.git({"diff-files", "--name-only"}, true, top);
        ASSERT_EQ(stale.out, "a.c\n") << "the fixture shows nothing: Git sees no stale stat data";
        UserIndexCheck index(repo, top.empty() ? ".git/index" : top + "/.git/index");
        ToolRun run;
        run.subdirectory = top;

        ChildResult result = repo.run_tool_with(run);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(repo.read(top.empty() ? "a.c" : top + "/a.c"), "int a;\n");
        index.expect_untouched();
    }
}

TEST(UnstagedCheck, FilesOutsideTheSparseCheckoutAreNeverWritten)
{
    TempRepo repo;
    repo.write("in/a.c", "int a;\n");
    repo.write("out/b.c", "int b;\n");
    repo.commit_all();
    repo.write("in/a.c", "int a;  \n");
    repo.write("out/b.c", "int b;  \n");
    repo.git({"add", "-A"});
    repo.git({"sparse-checkout", "set", "in"});
    ASSERT_FALSE(repo.exists("out/b.c"));
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({"--staged"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "changed files:\n    in/a.c\n");
    EXPECT_EQ(result.err, "skipping out/b.c: outside the sparse checkout\n");
    EXPECT_EQ(repo.read("in/a.c"), "int a;\n");
    EXPECT_FALSE(repo.exists("out/b.c"));
    index.expect_untouched();
}

}  // namespace
}  // namespace gvf::testing
