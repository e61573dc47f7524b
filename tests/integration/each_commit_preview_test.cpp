// --each-commit with --diff or --diffstat: each commit whose own files need formatting named and
// its formatting shown, through one pager on a terminal, with nothing written; and the warning
// for commits a remote-tracking branch already holds, in the preview and before the branch moves.

#include "support/child.hpp"
#include "support/json_value.hpp"
#include "support/repository_state.hpp"
#include "support/required_program.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

using Lines = std::vector<std::string>;

// Commit ids on the feature branch, oldest first. The preview must name edit_a and bad_b, and pass
// over clean_b.
struct Commits {
    std::string edit_a;
    std::string clean_b;
    std::string bad_b;
};

// The tool's headers show seven digits, and headers() below looks for that same length.
std::string short_of(const std::string& id)
{
    return id.substr(0, 7);
}

// feature, from main: a line to format in a.c, a clean edit of b.c, a line to format in b.c.
Commits make_branch(TempRepo& repo)
{
    repo.write("a.c", numbered(6));
    repo.write("b.c", numbered(6));
    repo.commit_all("base");
    // main stays at the base commit, so passing main to the tool selects the three commits made
    // from here on.
    repo.git({"checkout", "-q", "-b", "feature"});
    Commits commits;
    repo.write("a.c", numbered(6, {{2, "int x2;  "}}));
    commits.edit_a = repo.commit_all("edit a");
    repo.write("b.c", numbered(6, {{3, "int y3;"}}));
    commits.clean_b = repo.commit_all("clean b");
    repo.write("b.c", numbered(6, {{3, "int y3;"}, {4, "\tint v4;"}}));
    commits.bad_b = repo.commit_all("bad b");
    return commits;
}

// The lines of `out` that name a commit.
Lines headers(const std::string& out)
{
    Lines found;
    for (const std::string& line : split_lines(out)) {
        // The first character that is not a hexadecimal digit must be the space at index 7, with
        // text after it. "diff --git" already fails at index 1, and content lines of a diff fail
        // at index 0 on their leading sign or space. The length is tested first, so line[7]
        // exists.
        if (line.size() > 8 && line[7] == ' ' && line.find_first_not_of("0123456789abcdef") == 7) {
            found.push_back(line);
        }
    }
    return found;
}

TEST(EachCommitPreview, NamesEachCommitThatNeedsFormattingAndWritesNothing)
{
    TempRepo repo;
    Commits commits = make_branch(repo);
    // Work in progress does not stop a preview.
    repo.write("b.c", "unstaged\n");
    // Recorded after the unstaged edit, so that edit is part of what must survive. The check at
    // the end covers both runs.
    RepositoryState state(repo);

    ChildResult diff = repo.run_tool({"--each-commit", "--diff", "main"});
    ChildResult stat = repo.run_tool({"--each-commit", "--diffstat", "main"});

    EXPECT_EQ(diff.status, 1) << diff.err;
    EXPECT_EQ(diff.err, "");
    // The commit "clean b" is missing here, because the line it changes is already formatted.
    EXPECT_EQ(headers(diff.out), (Lines{short_of(commits.edit_a) + " edit a 2", short_of(commits.bad_b) + " bad b 4"}));
    EXPECT_EQ(diff_changes(diff.out), (Lines{"-int x2;  ", "+int x2;", "-\tint v4;", "+    int v4;"}));
    EXPECT_EQ(stat.status, 1) << stat.err;
    EXPECT_EQ(split_lines(stat.out), (Lines{short_of(commits.edit_a) + " edit a 2",
                                            " a.c | 2 +-",
                                            " 1 file changed, 1 insertion(+), 1 deletion(-)",
                                            short_of(commits.bad_b) + " bad b 4",
                                            " b.c | 2 +-",
                                            " 1 file changed, 1 insertion(+), 1 deletion(-)"}));
    state.expect_unchanged();
}

TEST(EachCommitPreview, AReportHasOneDocumentWhoseEntriesCarryTheirCommit)
{
    TempRepo repo;
    Commits commits = make_branch(repo);
    RepositoryState state(repo);

    ChildResult result = repo.run_tool({"--each-commit", "--report=json", "main"});

    EXPECT_EQ(result.status, 1) << result.err;
    std::string error;
    std::optional<JsonValue> document = JsonValue::parse(result.out, &error);
    ASSERT_TRUE(document.has_value()) << error << result.out;
    const JsonValue& files = (*document)["files"];
    // Ends the test on a wrong count, because the entries are indexed below. The two commits share
    // one list, and the commit field tells their files apart.
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(files[0]["name"].text(), "a.c");
    EXPECT_EQ(files[0]["commit"].text(), commits.edit_a);
    EXPECT_EQ(files[1]["name"].text(), "b.c");
    EXPECT_EQ(files[1]["commit"].text(), commits.bad_b);
    EXPECT_EQ(files[1]["hunks"][0]["new_lines"].texts(), Lines{"    int v4;\n"});
    state.expect_unchanged();

    // The branch now equals main, so no commits are selected. The state is checked before this,
    // since the reset itself moves the branch.
    repo.git({"reset", "-q", "--hard", "main"});
    ChildResult empty = repo.run_tool({"--each-commit", "--report=json", "main"});
    EXPECT_EQ(empty.status, 0) << empty.err;
    // The notice goes to standard error, which leaves standard output a complete JSON document
    // with an empty files list.
    EXPECT_EQ(empty.err, "no commit needs formatting\n");
    ASSERT_TRUE(JsonValue::parse(empty.out).has_value()) << empty.out;
    EXPECT_EQ((*JsonValue::parse(empty.out))["files"].size(), 0U);
}

TEST(EachCommitPreview, OnATerminalEverythingGoesThroughOnePager)
{
    if (std::optional<std::string> reason = missing_program("script", "bsdutils")) {
        GTEST_SKIP() << *reason;
    }
    TempRepo repo;
    Commits commits = make_branch(repo);
    ToolRun run;
    const std::string paged = repo.root() + "/paged";
    const std::string starts = repo.root() + "/pager-starts";
    run.env["TERM"] = "xterm";
    // The pager adds a line to one file each time it starts and copies its input to the other. A
    // pager started for each commit would leave two "started" lines, and the second start would
    // overwrite the first one's text.
    run.env["GIT_PAGER"] = "echo started >> '" + starts + "'; cat > '" + paged + "'";
    ChildRequest request;
    // `script` gives the tool a terminal for all its streams.
    request.words = {"script", "-qec", "git varn-format --each-commit --diff main", "/dev/null"};
    request.directory = repo.path();
    request.environment = repo.environment(run);

    ChildResult result = run_child(request);

    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_EQ(read_file(starts), "started\n");
    std::string shown = read_file(paged);
    // The headers are compared exactly, so they must carry no colour codes; the codes looked for
    // next come from elsewhere in the output.
    EXPECT_EQ(headers(shown), (Lines{short_of(commits.edit_a) + " edit a 2", short_of(commits.bad_b) + " bad b 4"}));
    // Git colours for the pager as it would for the terminal.
    EXPECT_NE(shown.find("\x1b["), std::string::npos) << shown;
}

// One warning is expected, for edit_a: it is the oldest commit to be formatted, so it and the
// commits after it get new ids. The preview and the real run must give the same text.
TEST(EachCommitPreview, CommitsOnARemoteTrackingBranchAreNamedBeforeAndAfter)
{
    TempRepo repo;
    Commits commits = make_branch(repo);
    repo.git({"init", "-q", "--bare", repo.root() + "/remote.git"});
    repo.git({"remote", "add", "origin", repo.root() + "/remote.git"});
    // The push also creates origin/feature in this repository, at the branch's current tip, and
    // that is the remote-tracking branch the warning names.
    repo.git({"push", "-q", "origin", "feature"});
    auto warning = [](const std::string& id) {
        return "warning: " + short_of(id) +
               " and the commits after it are on origin/feature already: once they are formatted, the branch "
               "needs a force push (git push --force-with-lease)\n";
    };

    ChildResult preview = repo.run_tool({"--each-commit", "--diffstat", "main"});
    // Runs after the preview because it moves the branch, after which the pushed commit would no
    // longer be the one on feature.
    ChildResult result = repo.run_tool({"--each-commit", "main"});

    EXPECT_EQ(preview.status, 1);
    EXPECT_EQ(preview.err, warning(commits.edit_a));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, warning(commits.edit_a));
    // Both runs return status 1, so this is what shows that the second one did rewrite the branch,
    // while origin/feature stayed at the pushed commit.
    EXPECT_NE(repo.git({"rev-parse", "HEAD"}).out, repo.git({"rev-parse", "origin/feature"}).out);
}

}  // namespace
}  // namespace gvf::testing
