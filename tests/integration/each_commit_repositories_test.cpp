// --each-commit where repositories differ from the plain case: a linked worktree, a detached
// HEAD, a SHA-256 repository, a submodule in the commits' trees, and a run started in a
// subdirectory with paths relative to it. Each run formats the branch, moves what HEAD names
// there, and leaves index and working tree clean.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

// Strips the newline that ends Git's output, so an id can be compared with another or built into
// an argument, as the submodule row does with its commit. A text of nothing but newlines comes
// back empty.
std::string trimmed(std::string text)
{
    // The test for empty has to come first: back() on an empty string is undefined.
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// Runs Git in the given directory, because a linked worktree has its own HEAD, ORIG_HEAD and
// index, which must be asked for from inside it. A failing command is recorded as a test failure,
// but the result is still returned and the caller goes on.
ChildResult git_in(TempRepo& repo, const std::string& directory, const std::vector<std::string>& args)
{
    ChildRequest request;
    request.words = {"git"};
    request.words.insert(request.words.end(), args.begin(), args.end());
    request.directory = directory;
    request.environment = repo.environment(ToolRun{});
    ChildResult result = run_child(request);
    EXPECT_EQ(result.status, 0) << result.err;
    return result;
}

TEST(EachCommitRepositories, FormatsTheBranchWhereverHeadIs)
{
    struct Case {
        std::string name;
        // Makes the repository's branch from main; returns the directory to run in.
        std::function<std::string(TempRepo&)> setup;
        std::vector<std::string> args;
        std::string expected_sub;  // sub/b.c after the run
    };
    const std::string bad_b = numbered(4, {{3, "\tint y3;"}});
    const std::string formatted_b = numbered(4, {{3, "    int y3;"}});
    // Adds two commits, one for each file. The files are written by full path since the linked
    // worktree lies outside repo.path(). Each unnamed stream closes at the end of its statement,
    // so the text is on disk before Git reads it. `commit -a` takes tracked files only, which is
    // enough as both files are in the base commit.
    auto commits_on = [&](TempRepo& repo, const std::string& directory) {
        std::ofstream(directory + "/a.c") << numbered(4, {{2, "int x2;  "}});
        git_in(repo, directory, {"commit", "-q", "-am", "a"});
        std::ofstream(directory + "/sub/b.c") << bad_b;
        git_in(repo, directory, {"commit", "-q", "-am", "b"});
    };
    const std::vector<Case> cases = {
        {"a linked worktree",
         [&](TempRepo& repo) {
             repo.git({"worktree", "add", "-q", "-b", "feature", repo.root() + "/linked"});
             commits_on(repo, repo.root() + "/linked");
             return repo.root() + "/linked";
         },
         {"main"}, formatted_b},
        {"a detached HEAD",
         [&](TempRepo& repo) {
             // With no branch checked out, the two commits move HEAD alone and main stays at the
             // base.
             repo.git({"checkout", "-q", "--detach"});
             commits_on(repo, repo.path());
             return repo.path();
         },
         {"main"}, formatted_b},
        {"a SHA-256 repository",
         [&](TempRepo& repo) {
             repo.git({"checkout", "-q", "-b", "feature"});
             commits_on(repo, repo.path());
             return repo.path();
         },
         {"main"}, formatted_b},
        {"a submodule in the trees",
         [&](TempRepo& repo) {
             repo.git({"checkout", "-q", "-b", "feature"});
             std::string commit = trimmed(repo.git({"rev-parse", "HEAD"}).out);
             // Mode 160000 marks a submodule entry. Putting it straight into the index needs no
             // checked-out module, and the repository's own commit serves as the id.
             repo.git({"update-index", "--add", "--cacheinfo", "160000," + commit + ",module"});
             repo.git({"commit", "-q", "-m", "submodule"});
             commits_on(repo, repo.path());
             return repo.path();
         },
         {"main"}, formatted_b},
        {"a subdirectory, with paths relative to it",
         [&](TempRepo& repo) {
             repo.git({"checkout", "-q", "-b", "feature"});
             commits_on(repo, repo.path());
             return repo.path("sub");
         },
         {"main", "--", "."}, formatted_b},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        // The object format is fixed when a repository is created, so .git is replaced before the
        // first commit. Local settings go with the old one, hence the identity set here.
        if (row.name == "a SHA-256 repository") {
            std::filesystem::remove_all(repo.path(".git"));
            repo.git({"init", "-q", "--object-format=sha256", "-b", "main"});
            repo.git({"config", "user.name", "Test User"});
            repo.git({"config", "user.email", "test@example.com"});
        }
        repo.write("a.c", numbered(4));
        repo.write("sub/b.c", numbered(4));
        std::string base = repo.commit_all("base");
        std::string directory = row.setup(repo);
        std::string old_tip = trimmed(git_in(repo, directory, {"rev-parse", "HEAD"}).out);

        ChildRequest request;
        request.words = {"git", "varn-format", "--each-commit"};
        request.words.insert(request.words.end(), row.args.begin(), row.args.end());
        request.directory = directory;
        request.environment = repo.environment(ToolRun{});
        ChildResult result = run_child(request);

        EXPECT_EQ(result.status, 1) << result.err;
        // The run may have started in sub/ or in the linked worktree, so the files are looked up
        // from the top of that working tree.
        std::string top = trimmed(git_in(repo, directory, {"rev-parse", "--show-toplevel"}).out);
        EXPECT_EQ(read_file(top + "/sub/b.c"), row.expected_sub);
        // Only the subdirectory row has more than one argument. Its "." covers sub/ alone, so a.c
        // keeps the two blanks after `int x2;`.
        bool only_sub = row.args.size() > 1;
        EXPECT_EQ(read_file(top + "/a.c"), only_sub ? numbered(4, {{2, "int x2;  "}}) : numbered(4, {{2, "int x2;"}}));
        EXPECT_EQ(trimmed(git_in(repo, directory, {"rev-parse", "ORIG_HEAD"}).out), old_tip);
        EXPECT_EQ(git_in(repo, directory, {"status", "--porcelain"}).out, "");
        // Commits are replaced one for one, so the count stays at two, or three where the setup
        // added the submodule commit.
        EXPECT_EQ(trimmed(git_in(repo, directory, {"rev-list", "--count", "main..HEAD"}).out),
                  row.name == "a submodule in the trees" ? "3" : "2");
        // The branch the run started from stays where it was.
        EXPECT_EQ(trimmed(repo.git({"rev-parse", "main"}).out), base);
        expect_no_temporary_index(repo);
    }
}

}  // namespace
}  // namespace gvf::testing
