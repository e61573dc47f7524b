// --each-commit end to end: a branch of commits formatted commit by commit, the new commits
// (their trees, what each changes, their authors and messages), HEAD, its reflog and ORIG_HEAD
// after the move, the index and working tree brought along, and the way back.

#include "support/child.hpp"
#include "support/repository_state.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

using Lines = std::vector<std::string>;

std::string trimmed(std::string text)
{
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

std::string rev(TempRepo& repo, const std::string& word)
{
    return trimmed(repo.git({"rev-parse", word}).out);
}

Lines lines_of(TempRepo& repo, const std::vector<std::string>& args)
{
    return split_lines(repo.git(args).out);
}

// The commit's raw object without its tree, parent and committer lines.
std::string kept_part(TempRepo& repo, const std::string& commit)
{
    std::string kept;
    for (const std::string& line : split_lines(repo.git({"cat-file", "commit", commit}).out)) {
        if (line.rfind("tree ", 0) != 0 && line.rfind("parent ", 0) != 0 && line.rfind("committer ", 0) != 0) {
            kept += line + "\n";
        }
    }
    return kept;
}

Lines changed_paths(TempRepo& repo, const std::string& commit)
{
    return lines_of(repo, {"diff-tree", "--no-commit-id", "--name-only", "-r", commit});
}

// The tree that the two-commit diff of BASE and HEAD gives when applied to HEAD's tree.
std::string tree_of_diff_applied(TempRepo& repo, const std::string& base)
{
    ChildResult diff = repo.run_tool({"--diff", base, "HEAD"});
    EXPECT_EQ(diff.status, 1) << diff.err;
    repo.write("../formatting.patch", diff.out);
    std::map<std::string, std::string> scratch = {{"GIT_INDEX_FILE", repo.root() + "/scratch-index"}};
    git_with_env(repo, scratch, {"read-tree", "HEAD"});
    ChildResult applied = git_with_env(repo, scratch, {"apply", "--cached", repo.root() + "/formatting.patch"});
    EXPECT_EQ(applied.status, 0) << applied.err;
    return trimmed(git_with_env(repo, scratch, {"write-tree"}).out);
}

void commit_as(TempRepo& repo, const std::string& message, const std::string& author = "Test User <test@example.com>",
               const std::string& date = "@1700000000 +0000")
{
    repo.git({"add", "-A"});
    repo.git({"commit", "-q", "--allow-empty", "--author=" + author, "--date=" + date, "-m", message,
              "-m", "body of " + message});
}

struct Branch {
    std::string base;
    std::string tip;
    Lines commits;  // oldest first
};

// main: a.c, b.c, c.c, gone.c, README. feature, from main: a clean edit, then edits with
// lines to format, a new file, a rename with an edit, a deletion, a commit that only touches a
// file the extensions leave out, one that only touches a file the formatter's ignore rules
// leave out, and a second edit of a file formatted before.
Branch make_branch(TempRepo& repo)
{
    for (const char* name : {"a.c", "b.c", "c.c", "d.c", "gone.c"}) {
        repo.write(name, numbered(10));
    }
    repo.write("README", "read me\n");
    repo.write(".varn-format-ignore", "vendor/*\n");
    repo.write("vendor/v.c", numbered(4));
    Branch branch;
    branch.base = repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.write("b.c", numbered(10, {{3, "int w3;"}}));
    commit_as(repo, "clean edit");
    repo.write("a.c", numbered(10, {{2, "int x2;  "}}));
    commit_as(repo, "edit a", "Other Person <other@example.com>", "@1600000000 +0530");
    repo.write("sub/new.c", "int n;\t\n\tint m;\n");
    repo.write("d.c", numbered(10, {{3, "int x3;  "}}));
    commit_as(repo, "new file");
    repo.git({"mv", "c.c", "moved.c"});
    repo.write("moved.c", numbered(10, {{5, "int v5;  "}}));
    commit_as(repo, "rename");
    repo.git({"rm", "-q", "gone.c"});
    commit_as(repo, "delete");
    repo.write("README", "read me  \n");
    commit_as(repo, "readme only");
    repo.write("vendor/v.c", numbered(4, {{2, "int v2;  "}}));
    commit_as(repo, "ignored file");
    repo.write("a.c", numbered(10, {{2, "int x2;  "}, {8, "\tint v8;"}}));
    repo.write("d.c", numbered(10, {{3, "int x3;  "}, {6, "int x6;  "}}));
    commit_as(repo, "edit a again");
    branch.tip = rev(repo, "HEAD");
    branch.commits = lines_of(repo, {"rev-list", "--reverse", "main..HEAD"});
    return branch;
}

TEST(EachCommit, FormatsEveryCommitOnItsOwnLinesAndMovesTheBranch)
{
    TempRepo repo;
    Branch branch = make_branch(repo);
    std::string expected_tree = tree_of_diff_applied(repo, "main");

    repo.clear_formatter_log();
    ChildResult result = repo.run_tool({"--each-commit", "main"});

    ASSERT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "");
    // Each version of a file once: b.c, a.c, sub/new.c and d.c, moved.c, a.c and d.c again.
    EXPECT_EQ(formatting_calls(repo).size(), 7U);
    Lines rewritten = lines_of(repo, {"rev-list", "--reverse", "main..HEAD"});
    ASSERT_EQ(rewritten.size(), branch.commits.size());
    // The clean first commit needs nothing and is kept; every later one is new.
    EXPECT_EQ(rewritten[0], branch.commits[0]);
    Lines expected_out = {"changed commits:"};
    for (std::size_t i = 1; i < rewritten.size(); ++i) {
        SCOPED_TRACE("commit " + std::to_string(i));
        EXPECT_NE(rewritten[i], branch.commits[i]);
        EXPECT_EQ(changed_paths(repo, rewritten[i]), changed_paths(repo, branch.commits[i]));
        EXPECT_EQ(kept_part(repo, rewritten[i]), kept_part(repo, branch.commits[i]));
        expected_out.push_back("    " + branch.commits[i].substr(0, 7) + " -> " + rewritten[i].substr(0, 7) + " " +
                               trimmed(repo.git({"log", "-1", "--format=%s", branch.commits[i]}).out));
    }
    expected_out.push_back("HEAD was " + branch.tip.substr(0, 7) + "; to undo: git reset --keep ORIG_HEAD");
    EXPECT_EQ(split_lines(result.out), expected_out);
    EXPECT_EQ(rev(repo, "HEAD^{tree}"), expected_tree);
    EXPECT_EQ(repo.read("a.c"), numbered(10, {{2, "int x2;"}, {8, "    int v8;"}}));
    EXPECT_EQ(repo.read("sub/new.c"), "int n;\n    int m;\n");
    EXPECT_EQ(repo.read("d.c"), numbered(10, {{3, "int x3;"}, {6, "int x6;"}}));
    EXPECT_EQ(repo.read("README"), "read me  \n");
    EXPECT_EQ(repo.read("vendor/v.c"), numbered(4, {{2, "int v2;  "}}));

    // The branch moved, with a reflog entry of its own; index and working tree follow it.
    EXPECT_EQ(trimmed(repo.git({"symbolic-ref", "HEAD"}).out), "refs/heads/feature");
    EXPECT_EQ(rev(repo, "ORIG_HEAD"), branch.tip);
    EXPECT_EQ(rev(repo, "feature@{1}"), branch.tip);
    EXPECT_EQ(trimmed(repo.git({"reflog", "-1", "--format=%gs", "feature"}).out),
              "varn-format --each-commit: formatted " + std::to_string(rewritten.size() - 1) + " commits since " +
                  branch.base.substr(0, 7));
    EXPECT_EQ(repo.git({"status", "--porcelain", "--untracked-files=all"}).out, "");
    expect_no_temporary_index(repo);

    repo.git({"reset", "-q", "--keep", "ORIG_HEAD"});
    EXPECT_EQ(rev(repo, "HEAD"), branch.tip);
    EXPECT_EQ(repo.read("a.c"), numbered(10, {{2, "int x2;  "}, {8, "\tint v8;"}}));
    EXPECT_EQ(repo.git({"status", "--porcelain"}).out, "");
}

TEST(EachCommit, ARangeEndingAtHeadIsTheSameAsItsStart)
{
    TempRepo repo;
    make_branch(repo);
    ChildResult range = repo.run_tool({"--each-commit", "--diff", "main..HEAD"});
    ChildResult word = repo.run_tool({"--each-commit", "--diff", "main"});
    EXPECT_EQ(range.status, 1) << range.err;
    EXPECT_EQ(range.out, word.out);
}

// A file's content and ranges that an earlier commit had already is formatted once: here a.c
// goes back to its first version.
TEST(EachCommit, AContentFormattedBeforeIsNotFormattedAgain)
{
    TempRepo repo;
    repo.write("a.c", numbered(8));
    repo.write("b.c", numbered(8));
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "feature"});
    const std::string first = numbered(8, {{2, "int x2;  "}});
    repo.write("a.c", first);
    repo.commit_all("a");
    repo.write("b.c", numbered(8, {{3, "\tint y3;"}}));
    repo.commit_all("b");
    repo.write("a.c", numbered(8, {{6, "int x6;  "}}));
    repo.commit_all("a again");
    repo.write("a.c", first);
    repo.commit_all("a back");

    ChildResult result = repo.run_tool({"--each-commit", "main"});

    EXPECT_EQ(result.status, 1) << result.err;
    // The files are formatted side by side: their calls come in any order.
    Lines calls = formatting_calls(repo);
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (Lines{"--lines=2:2 --assume-filename=a.c", "--lines=3:3 --assume-filename=b.c",
                            "--lines=6:6 --assume-filename=a.c"}));
    EXPECT_EQ(repo.read("a.c"), numbered(8, {{2, "int x2;"}}));
    EXPECT_EQ(changed_paths(repo, "HEAD"), Lines{"a.c"});
    EXPECT_EQ(changed_paths(repo, "HEAD~1"), Lines{"a.c"});
}

// The Git commands of a run, each named by its first word that is not an option.
Lines git_commands_of(const std::string& log)
{
    Lines commands;
    for (const std::string& line : split_lines(log)) {
        std::size_t begin = 0;
        while (line.compare(begin, 1, "-") == 0 && line.find(' ', begin) != std::string::npos) {
            begin = line.find(' ', begin) + 1;
        }
        commands.push_back(line.substr(begin, line.find(' ', begin) - begin));
    }
    std::sort(commands.begin(), commands.end());
    return commands;
}

// Trees are made through one git mktree for the whole run, and no Git command runs once per
// commit: a longer branch of edits of the same files starts the same Git commands.
TEST(EachCommit, EveryGitHelperStartsOncePerRun)
{
    std::optional<Lines> shorter;
    for (int commits : {2, 6}) {
        SCOPED_TRACE(std::to_string(commits) + " commits");
        TempRepo repo;
        repo.write("a.c", numbered(10));
        repo.write("sub/b.c", numbered(10));
        repo.commit_all("base");
        repo.git({"checkout", "-q", "-b", "feature"});
        for (int i = 1; i <= commits; ++i) {
            repo.write("a.c", numbered(10, {{i, "int x;  "}}));
            repo.write("sub/b.c", numbered(10, {{i, "\tint y;"}}));
            repo.commit_all("edit " + std::to_string(i));
        }
        ToolRun logged;
        put_fake_git_on_path(repo, logged, "", "echo \"$*\" >> '" + repo.root() + "/git.log'");
        ChildRequest request;
        // The tool itself: Git would put its own directory first on the path of a command it runs.
        request.words = {"git-varn-format", "--each-commit", "main"};
        request.directory = repo.path();
        request.environment = repo.environment(logged);

        ChildResult result = run_child(request);

        EXPECT_EQ(result.status, 1) << result.err;
        Lines commands = git_commands_of(repo.read("../git.log"));
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "mktree"), 1) << repo.read("../git.log");
        if (shorter) {
            EXPECT_EQ(commands, *shorter) << repo.read("../git.log");
        }
        shorter = commands;
    }
}

// The versions of one file that several commits changed are formatted at the same time, as
// different files are: both calls for a.c arrive before either is let go.
TEST(EachCommit, VersionsOfOneFileAreFormattedSideBySide)
{
    TempRepo repo;
    repo.write("a.c", numbered(10));
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.write("a.c", numbered(10, {{2, "int x2;  "}}));
    repo.commit_all("first");
    repo.write("a.c", numbered(10, {{2, "int x2;  "}, {7, "int x7;  "}}));
    repo.commit_all("second");
    Handshake formatter(repo, "formatter");
    ToolRun held;
    formatter.hold_formatter(held);
    ChildRequest request;
    request.words = {"git-varn-format", "--each-commit", "--jobs=2", "main"};
    request.directory = repo.path();
    request.environment = repo.environment(held);
    BackgroundChild tool(request, repo.root() + "/tool.out", repo.root() + "/tool.err");

    bool both = wait_until([&] { return split_lines(repo.read("../formatter.arrived")) == Lines{"a.c", "a.c"}; },
                           std::chrono::seconds(20));
    formatter.release();
    std::optional<int> status = tool.wait_for(std::chrono::seconds(60), repo.path());

    EXPECT_TRUE(both) << repo.read("../formatter.arrived");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1) << repo.read("../tool.err");
    EXPECT_EQ(repo.read("a.c"), numbered(10, {{2, "int x2;"}, {7, "int x7;"}}));
}

TEST(EachCommit, NothingToFormatWritesNothing)
{
    TempRepo repo;
    repo.write("a.c", numbered(10));
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.write("a.c", numbered(10, {{2, "int w2;"}}));
    repo.commit_all("clean");
    repo.write("README", "text  \n");
    repo.commit_all("not formatted");
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"--each-commit", "main"}, {"--each-commit", "HEAD"}, {"--each-commit", "--diff", "main"}}) {
        SCOPED_TRACE(words.back());
        RepositoryState state(repo);
        ChildResult result = repo.run_tool(words);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "no commit needs formatting\n");
        EXPECT_EQ(result.err, "");
        state.expect_unchanged();
    }
}

TEST(EachCommit, KeepsTheAuthorLineEncodingMessageBytesAndOtherHeaders)
{
    TempRepo repo;
    repo.write("a.c", numbered(4));
    std::string base = repo.commit_all("base");
    repo.write("a.c", numbered(4, {{2, "int v2;  "}}));
    repo.git({"add", "-A"});
    std::string tree = trimmed(repo.git({"write-tree"}).out);
    // Written as an object, since `git commit` would trim the author's name: a name ending in a
    // dot, a Latin-1 message with trailing blanks and empty lines, and a header Git does not
    // know.
    const std::string message = "caf\xe9  \n\n\nbody\t\n\n";
    std::string object = "tree " + tree + "\nparent " + base +
                         "\nauthor A. U. Thor Jr. <a@example.com> 1600000000 +0530\n"
                         "committer C <c@example.com> 1600000001 +0000\nencoding ISO-8859-1\n"
                         "x-change-id 1234\n continued\n\n" + message;
    std::string commit = trimmed(git_with_env(repo, {}, {"hash-object", "-t", "commit", "-w", "--stdin"}, object).out);
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.git({"reset", "-q", "--hard", commit});

    ChildResult result = repo.run_tool({"--each-commit", "main"});

    ASSERT_EQ(result.status, 1) << result.err;
    EXPECT_NE(rev(repo, "HEAD"), commit);
    std::string raw = repo.git({"cat-file", "commit", "HEAD"}).out;
    EXPECT_EQ(raw.substr(raw.find("\nauthor ")),
              "\nauthor A. U. Thor Jr. <a@example.com> 1600000000 +0530\n"
              "committer Test User <test@example.com> 1767225600 +0000\nencoding ISO-8859-1\n"
              "x-change-id 1234\n continued\n\n" + message);
    EXPECT_EQ(repo.read("a.c"), numbered(4));
}

TEST(EachCommit, ConfinedKeepsOnlyTheEditsThatTouchEachCommitsLines)
{
    TempRepo repo;
    repo.write("a.c", numbered(10, {{2, "\tint v2;"}}));
    repo.commit_all("legacy");
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.write("a.c", numbered(10, {{2, "\tint v2;"}, {4, "int x4;  "}}));
    repo.commit_all("edit");

    // The style also re-indents the line two above the changed one.
    ChildResult spilled = repo.run_tool({"--each-commit", "--diff", "--style=spill", "main"});
    EXPECT_EQ(diff_changes(spilled.out), (Lines{"-\tint v2;", "+    int v2;", "-int x4;  ", "+int x4;"}));
    ChildResult result = repo.run_tool({"--each-commit", "--confine", "--style=spill", "main"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(repo.read("a.c"), numbered(10, {{2, "\tint v2;"}, {4, "int x4;"}}));
}

// The README's way over a commit that reformatted whole files: the rebase takes the branch's
// side where they conflict, and formatting each commit against that commit formats those
// lines again.
TEST(EachCommit, RebasingOverAReformattingCommit)
{
    TempRepo repo;
    const std::string legacy = numbered(10, {{3, "int v3;  "}, {4, "\tint v4;"}, {5, "int v5; "}, {6, "int v6;  "}});
    repo.write("a.c", legacy);
    repo.commit_all("legacy");
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.write("a.c", numbered(10, {{3, "int v3;  "}, {4, "\tint v4;"}, {5, "int x5;  "}, {6, "int v6;  "}}));
    repo.commit_all("feature edit");
    repo.write("b.c", "\tint b;\n");
    repo.commit_all("feature file");
    repo.git({"checkout", "-q", "main"});
    ChildRequest whole_file;
    whole_file.words = {TempRepo::stand_in_dir() + "/varn-format", "--lines=1:10", "a.c"};
    whole_file.directory = repo.path();
    whole_file.environment = repo.environment(ToolRun{});
    ChildResult reformatted = run_child(whole_file);
    ASSERT_EQ(reformatted.status, 0) << reformatted.err;
    repo.write("a.c", reformatted.out);
    repo.commit_all("reformat");
    repo.git({"checkout", "-q", "feature"});

    ChildResult rebase = repo.git({"rebase", "-q", "-X", "theirs", "main"}, false);
    ASSERT_EQ(rebase.status, 0) << rebase.err;
    ChildResult result = repo.run_tool({"--each-commit", "main"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(repo.read("a.c"), numbered(10, {{4, "    int v4;"}, {5, "int x5;"}}));
    EXPECT_EQ(repo.read("b.c"), "    int b;\n");
    EXPECT_EQ(changed_paths(repo, "HEAD~1"), Lines{"a.c"});
    EXPECT_EQ(diff_changes(repo.git({"diff", "main", "HEAD~1"}).out), (Lines{"-int v5;", "+int x5;"}));
}

}  // namespace
}  // namespace gvf::testing
