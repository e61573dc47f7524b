// The small change a pre-commit hook checks on every commit: a one-file change costs a handful
// of processes, and no child of a run that only shows the result reads the index but the diff.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

using Lines = std::vector<std::string>;

TEST(SmallChange, AOneFileChangeStartsAtMostTenProcesses)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::size_t git_calls;
    };
    // The configuration, the repository, the diff, the content, the writer, the trees and the
    // result; in the working tree also the working copies, stored.
    const std::vector<Case> cases = {
        {"staged", {"--staged", "--diff"}, 7},
        {"working tree", {"--diff"}, 8},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        for (int i = 0; i < 20; ++i) {
            repo.write("src/f" + std::to_string(i) + ".c", numbered(20));
        }
        repo.commit_all();
        repo.write("src/f7.c", numbered(20, {{3, "int v3;  "}}));
        repo.git({"add", "src/f7.c"});
        UserIndexCheck index(repo);
        // The tool is started by itself: Git would put its own directory first on the search path.
        ToolRun run;
        const std::string log = repo.root() + "/git.calls";
        put_fake_git_on_path(repo, run, "", "echo \"$*\" >> '" + log + "'");
        ChildRequest request;
        request.words = {"git-varn-format"};
        request.words.insert(request.words.end(), row.args.begin(), row.args.end());
        request.directory = repo.path();
        request.environment = repo.environment(run);

        ChildResult result = run_child(request);

        EXPECT_EQ(result.status, 1) << result.err;
        Lines calls = split_lines(read_file(log));
        // The ignore list and the formatting are the other two.
        EXPECT_EQ(repo.formatter_log(), "-list-ignored src/f7.c\n--lines=3:3 --assume-filename=src/f7.c\n");
        EXPECT_EQ(calls.size(), row.git_calls) << read_file(log);
        EXPECT_LE(calls.size() + 2, 10U);
        // None of these reads the user's index or needs one of its own.
        for (const std::string& call : calls) {
            for (const char* word : {"ls-files", "update-index", "read-tree", "write-tree", "check-attr", "diff-files"}) {
                EXPECT_EQ(call.find(word), std::string::npos) << call;
            }
        }
        index.expect_untouched();
    }
}

}  // namespace
}  // namespace gvf::testing
