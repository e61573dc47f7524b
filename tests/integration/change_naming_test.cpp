// The ways of naming a change, end to end in a history with a branch, a merge and a rename:
// commit ranges, --merge-base in every mode, and renamed files that bring only their edited
// lines. What reaches the formatter shows which lines each form counts.

#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

// Lines of old code with a trailing blank: the formatter would change them, so a run that
// formats more than the changed lines shows it.
const std::string k_legacy = numbered(21, {{3, "int v3; "}, {15, "int v15; "}});
const std::string k_util = numbered(10, {{9, "int v9; "}});

// main:     c1 ----------------- c4 -------------------------- c7
// feature:   `-- c2 --- c3 ------ c5 (merge of c4) --- c6 (HEAD)
//
// c1: legacy.c and util.c. c2: legacy.c moved to moved.c, line 5 edited. c3: util.c line 2.
// c4: util.c line 8, main_only.c. c6: moved.c line 12. c7: util.c line 6 (main moves on after
// the merge). Every edited line is badly formatted (a leading tab).
void make_branch_history(TempRepo& repo)
{
    repo.write("legacy.c", k_legacy);
    repo.write("util.c", k_util);
    repo.commit_all("c1");
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.git({"mv", "legacy.c", "moved.c"});
    repo.write("moved.c", numbered(21, {{3, "int v3; "}, {5, "\tint e5;"}, {15, "int v15; "}}));
    repo.commit_all("c2");
    repo.write("util.c", numbered(10, {{2, "\tint f2;"}, {9, "int v9; "}}));
    repo.commit_all("c3");
    repo.git({"checkout", "-q", "main"});
    repo.write("util.c", numbered(10, {{8, "\tint m8;"}, {9, "int v9; "}}));
    repo.write("main_only.c", "\tint m;\n");
    repo.commit_all("c4");
    repo.git({"checkout", "-q", "feature"});
    repo.git({"merge", "-q", "--no-edit", "main"});
    repo.write("moved.c", numbered(21, {{3, "int v3; "}, {5, "\tint e5;"}, {12, "\tint e12;"}, {15, "int v15; "}}));
    repo.commit_all("c6");
    repo.git({"checkout", "-q", "main"});
    repo.write("util.c", numbered(10, {{6, "\tint m6;"}, {8, "\tint m8;"}, {9, "int v9; "}}));
    repo.commit_all("c7");
    repo.git({"checkout", "-q", "feature"});
}

// Uncommitted work on top of the history: moved.c line 18 staged, util.c line 4 not.
void add_uncommitted_work(TempRepo& repo)
{
    repo.write("moved.c", numbered(21, {{3, "int v3; "},
                                        {5, "\tint e5;"},
                                        {12, "\tint e12;"},
                                        {15, "int v15; "},
                                        {18, "\tint s18;"}}));
    repo.git({"add", "moved.c"});
    repo.write("util.c", numbered(10, {{2, "\tint f2;"}, {4, "\tint w4;"}, {8, "\tint m8;"}, {9, "int v9; "}}));
}

struct NamingCase {
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> calls;  // the formatting calls, in order
    bool only_new_lines = true;      // false: the change adds the old lines too
};

void expect_calls(const std::vector<NamingCase>& cases, bool uncommitted)
{
    for (const NamingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo repo;
        make_branch_history(repo);
        if (uncommitted) {
            add_uncommitted_work(repo);
        }
        UserIndexCheck index(repo);

        // One file at a time, so that the calls come in file order.
        std::vector<std::string> args{"--jobs=1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ChildResult result = repo.run_tool(args);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(formatting_calls(repo), c.calls);
        // Old lines are never changed, and a moved file shows under its new name.
        if (c.only_new_lines) {
            for (const std::string& change : diff_changes(result.out)) {
                EXPECT_EQ(change.find("int v"), std::string::npos) << change;
            }
            EXPECT_EQ(result.out.find("legacy.c"), std::string::npos) << result.out;
        }
        index.expect_untouched();
    }
}

TEST(ChangeNaming, RangesOfCommitsChooseTheBaseOfTheTwoCommitMode)
{
    const std::string feature_moved = "--lines=5:5 --lines=12:12 --assume-filename=moved.c";
    const std::vector<NamingCase> cases = {
        // main has moved on since the merge: its line 6 counts against main itself.
        {"A..B is the two commits", {"--diff", "main..HEAD"},
         {feature_moved, "--lines=2:2 --lines=6:6 --assume-filename=util.c"}},
        {"A..B is the same as the two words", {"--diff", "main", "HEAD"},
         {feature_moved, "--lines=2:2 --lines=6:6 --assume-filename=util.c"}},
        {"an empty side is HEAD", {"--diff", "main.."}, {feature_moved, "--lines=2:2 --lines=6:6 --assume-filename=util.c"}},
        {"A...B starts at the merge base", {"--diff", "main...HEAD"},
         {feature_moved, "--lines=2:2 --assume-filename=util.c"}},
        {"A...B before --", {"--diff", "main...feature", "--"}, {feature_moved, "--lines=2:2 --assume-filename=util.c"}},
        {"A^! is the change of A alone", {"--diff", "HEAD^!"}, {"--lines=12:12 --assume-filename=moved.c"}},
        {"A^! of a commit on the other branch", {"--diff", "main^!", "--", "util.c"},
         {"--lines=6:6 --assume-filename=util.c"}},
        {"A^! of the root commit starts at the empty tree", {"--diff", "main~2^!"},
         {"--lines=1:21 --assume-filename=legacy.c", "--lines=1:10 --assume-filename=util.c"}, false},
        {"a range with files", {"--diff", "main...HEAD", "util.c"}, {"--lines=2:2 --assume-filename=util.c"}},
    };
    expect_calls(cases, false);
}

TEST(ChangeNaming, MergeBaseInEveryMode)
{
    const std::vector<NamingCase> two_commits = {
        {"--merge-base with two commits", {"--diff", "--merge-base", "main", "HEAD"},
         {"--lines=5:5 --lines=12:12 --assume-filename=moved.c", "--lines=2:2 --assume-filename=util.c"}},
        {"--diff_from_common_commit", {"--diff", "--diff_from_common_commit", "main", "HEAD"},
         {"--lines=5:5 --lines=12:12 --assume-filename=moved.c", "--lines=2:2 --assume-filename=util.c"}},
        {"--diff-from-common-commit", {"--diff", "--diff-from-common-commit", "main", "HEAD"},
         {"--lines=5:5 --lines=12:12 --assume-filename=moved.c", "--lines=2:2 --assume-filename=util.c"}},
        {"--merge-base with a range of two dots", {"--diff", "--merge-base", "main..HEAD"},
         {"--lines=5:5 --lines=12:12 --assume-filename=moved.c", "--lines=2:2 --assume-filename=util.c"}},
    };
    expect_calls(two_commits, false);
    const std::vector<NamingCase> one_commit = {
        // What the branch changed since it left main, uncommitted work included.
        {"working tree from the merge base", {"--diff", "--merge-base", "main"},
         {"--lines=5:5 --lines=12:12 --lines=18:18 --assume-filename=moved.c", "--lines=2:2 --lines=4:4 --assume-filename=util.c"}},
        {"working tree against main as it is now", {"--diff", "main"},
         {"--lines=5:5 --lines=12:12 --lines=18:18 --assume-filename=moved.c", "--lines=2:2 --lines=4:4 --lines=6:6 --assume-filename=util.c"}},
        {"working tree from the merge base with the default commit", {"--diff", "--merge-base", "--commit=main"},
         {"--lines=5:5 --lines=12:12 --lines=18:18 --assume-filename=moved.c", "--lines=2:2 --lines=4:4 --assume-filename=util.c"}},
        {"working tree from the merge base of HEAD and HEAD", {"--diff", "--merge-base"},
         {"--lines=18:18 --assume-filename=moved.c", "--lines=4:4 --assume-filename=util.c"}},
        {"staged content from the merge base", {"--diff", "--staged", "--merge-base", "main"},
         {"--lines=5:5 --lines=12:12 --lines=18:18 --assume-filename=moved.c", "--lines=2:2 --assume-filename=util.c"}},
        {"staged content against main as it is now", {"--diff", "--cached", "main"},
         {"--lines=5:5 --lines=12:12 --lines=18:18 --assume-filename=moved.c",
          "--lines=2:2 --lines=6:6 --assume-filename=util.c"}},
    };
    expect_calls(one_commit, true);
}

// Applying from the merge base writes the branch's lines, and only those, into the working tree.
TEST(ChangeNaming, ApplyingFromTheMergeBaseFormatsOnlyTheBranchsLines)
{
    TempRepo repo;
    make_branch_history(repo);
    add_uncommitted_work(repo);
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({"-f", "--merge-base", "main"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "changed files:\n    moved.c\n    util.c\n" + k_undo_line);
    EXPECT_EQ(repo.read("moved.c"), numbered(21, {{3, "int v3; "},
                                                  {5, "    int e5;"},
                                                  {12, "    int e12;"},
                                                  {15, "int v15; "},
                                                  {18, "    int s18;"}}));
    EXPECT_EQ(repo.read("util.c"),
              numbered(10, {{2, "    int f2;"}, {4, "    int w4;"}, {8, "\tint m8;"}, {9, "int v9; "}}));
    index.expect_untouched();
}

struct Stop {
    std::vector<std::string> args;
    std::string err;
};

// Each run stops with status 2 and exactly its error text, before any formatting.
void expect_stops(TempRepo& repo, const std::vector<Stop>& stops)
{
    for (const Stop& stop : stops) {
        SCOPED_TRACE(::testing::PrintToString(stop.args));
        ChildResult result = repo.run_tool(stop.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, stop.err);
    }
    EXPECT_EQ(repo.formatter_log(), "");
}

// A range is two commits in the argument rules, and a revision word that is no commit, tag,
// range or path stops the run rather than pass for a file name.
TEST(ChangeNaming, RangesFollowTheArgumentRulesAndOtherRevisionsStop)
{
    const std::vector<Stop> stops = {
        {{"main..HEAD"}, "error: --diff, --diffstat or --report is required when two commits are given\n"},
        {{"HEAD^!"}, "error: --diff, --diffstat or --report is required when two commits are given\n"},
        {{"--diff", "--staged", "main...HEAD"}, "error: --staged is not allowed when two commits are given\n"},
        {{"--diff", "main..HEAD", "HEAD"}, "error: at most two commits allowed; 3 given\n"},
        {{"--diff", "HEAD", "main...HEAD", "--"}, "error: at most two commits allowed; 3 given\n"},
        {{"--diff", "^main"}, "error: '^main' is not a commit or a file\n"},
        {{"--diff", "HEAD~1^@"}, "error: 'HEAD~1^@' is not a commit or a file\n"},
        {{"--diff", "HEAD^-"}, "error: 'HEAD^-' is not a commit or a file\n"},
        {{"--diff", "HEAD^{tree}..HEAD"}, "error: 'HEAD^{tree}..HEAD' is not a commit or a file\n"},
        {{"HEAD", "^main"}, "error: '^main' is not a commit or a file\n"},
        {{"--diff", "nosuch..HEAD", "--"}, "error: 'nosuch..HEAD' is not a commit\n"},
        {{"--diff", "^main", "--", "util.c"}, "error: '^main' is not a commit\n"},
        {{"--diff", "main..nosuch"}, "error: 'main..nosuch' is not a commit or a file\n"},
    };
    TempRepo repo;
    make_branch_history(repo);
    UserIndexCheck index(repo);
    expect_stops(repo, stops);
    index.expect_untouched();
}

// Commits Git finds by other means than cat-file does, and words that are paths after all.
TEST(ChangeNaming, RevisionsByMessageAndPathsWithDotsAreWhatGitSays)
{
    TempRepo repo;
    make_branch_history(repo);
    add_uncommitted_work(repo);
    repo.write("notes..c", "\tint n;\n");
    repo.git({"add", "notes..c"});
    UserIndexCheck index(repo);

    ChildResult by_message = repo.run_tool({"--diff", ":/c3", "--", "util.c"});
    EXPECT_EQ(by_message.status, 1) << by_message.err;
    EXPECT_EQ(formatting_calls(repo), (std::vector<std::string>{"--lines=4:4 --lines=8:8 --assume-filename=util.c"}));

    repo.clear_formatter_log();
    ChildResult range_by_message = repo.run_tool({"--diff", ":/c3..HEAD", "--", "util.c"});
    EXPECT_EQ(range_by_message.status, 1) << range_by_message.err;
    EXPECT_EQ(formatting_calls(repo), (std::vector<std::string>{"--lines=8:8 --assume-filename=util.c"}));

    repo.clear_formatter_log();
    ChildResult dotted_file = repo.run_tool({"--diff", "notes..c"});
    EXPECT_EQ(dotted_file.status, 1) << dotted_file.err;
    EXPECT_EQ(dotted_file.err, "");
    EXPECT_EQ(formatting_calls(repo), (std::vector<std::string>{"--lines=1:1 --assume-filename=notes..c"}));
    index.expect_untouched();
}

TEST(ChangeNaming, NoMergeBaseStopsTheRun)
{
    TempRepo repo;
    make_branch_history(repo);
    repo.git({"checkout", "-q", "--orphan", "lone"});
    repo.git({"rm", "-q", "-rf", "."});
    repo.write("lone.c", "int l;\n");
    repo.commit_all("lone");
    UserIndexCheck index(repo);
    expect_stops(repo, {
                           {{"--merge-base", "main"}, "error: no merge base of 'main' and 'HEAD'\n"},
                           {{"--staged", "--merge-base", "main"}, "error: no merge base of 'main' and 'HEAD'\n"},
                           {{"--diff", "--merge-base", "main", "lone"}, "error: no merge base of 'main' and 'lone'\n"},
                       });
    ChildResult range = repo.run_tool({"--diff", "main...lone"});
    EXPECT_EQ(range.status, 2);
    EXPECT_EQ(range.err, "error: no merge base of 'main' and 'lone'\n");
    EXPECT_EQ(repo.formatter_log(), "");
    index.expect_untouched();
}

// A moved file brings only its edited lines, and a pure rename none, whichever side is
// formatted, and also when file words name only its new path (Git pairs it with its source only
// when it sees both).
TEST(ChangeNaming, RenamedFilesBringOnlyTheirEditedLinesInEveryMode)
{
    struct Case {
        std::string name;
        bool edited;
        std::string mode;  // "working tree", "staged" or "commits"
        std::vector<std::string> args;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"working tree, moved with an edit", true, "working tree", {"--diff"}, {"--lines=7:7 --assume-filename=src/moved.c"}},
        {"staged, moved with an edit", true, "staged", {"--diff", "--staged"},
         {"--lines=7:7 --assume-filename=src/moved.c"}},
        {"commits, moved with an edit", true, "commits", {"--diff", "HEAD~1", "HEAD"},
         {"--lines=7:7 --assume-filename=src/moved.c"}},
        {"working tree, pure rename", false, "working tree", {"--diff"}, {}},
        {"staged, pure rename", false, "staged", {"--diff", "--staged"}, {}},
        {"commits, pure rename", false, "commits", {"--diff", "HEAD~1", "HEAD"}, {}},
    };
    const std::vector<std::vector<std::string>> file_words = {{}, {"--", "src/moved.c"}, {"src"}};
    for (const Case& c : cases) {
      for (const std::vector<std::string>& files : file_words) {
        SCOPED_TRACE(c.name + (files.empty() ? "" : ", file words " + files.back()));
        TempRepo repo;
        repo.write("legacy.c", k_legacy);
        repo.write("other.c", "int o;\n");
        repo.commit_all();
        std::filesystem::create_directories(repo.path("src"));
        repo.git({"mv", "legacy.c", "src/moved.c"});
        std::string moved = c.edited ? numbered(21, {{3, "int v3; "}, {7, "\tint e7;"}, {15, "int v15; "}}) : k_legacy;
        repo.write("src/moved.c", moved);
        if (c.mode != "working tree") {
            repo.git({"add", "src/moved.c"});
        }
        repo.write("other.c", "int o;\n\tint o2;\n");
        if (c.mode != "working tree") {
            repo.git({"add", "other.c"});
        }
        if (c.mode == "commits") {
            repo.commit_all();
        }
        UserIndexCheck index(repo);
        std::vector<std::string> args{"--jobs=1"};  // the calls in file order
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.insert(args.end(), files.begin(), files.end());

        ChildResult result = repo.run_tool(args);
        std::vector<std::string> calls;
        if (files.empty()) {
            calls.push_back(c.mode == "working tree" ? "--lines=2:2 --assume-filename=other.c" : "--lines=2:2 --assume-filename=other.c");
        }
        calls.insert(calls.end(), c.calls.begin(), c.calls.end());

        EXPECT_EQ(result.status, calls.empty() ? 0 : 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(formatting_calls(repo), calls);
        if (calls.empty()) {
            EXPECT_EQ(result.out, "no modified files to format\n");
        }
        if (!c.calls.empty()) {
            EXPECT_NE(result.out.find("diff --git a/src/moved.c b/src/moved.c\n"), std::string::npos) << result.out;
            std::vector<std::string> changes = diff_changes(result.out);
            ASSERT_GE(changes.size(), 2U);
            EXPECT_EQ(std::vector<std::string>(changes.end() - 2, changes.end()),
                      (std::vector<std::string>{"-\tint e7;", "+    int e7;"}));
        }
        index.expect_untouched();
      }
    }
}

}  // namespace
}  // namespace gvf::testing
