// Files Git does not track: named ones, all of them with --untracked, the rules that select them
// as for any changed file, the unstaged-changes guard they count for, the modes they are no part
// of, and file words that match nothing at all.

#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

const std::string k_bad = "\tint n;  \nint m;\n";
const std::string k_formatted = "    int n;\nint m;\n";

// a.c committed; untracked: new.c and sub/s.c (badly formatted), notes.txt, a link to new.c, an
// ignored gen.c, an empty empty.c, and skip.c, which the formatter's ignore file excludes.
void make_untracked_files(TempRepo& repo)
{
    repo.write("a.c", "int a;\n");
    repo.write(".gitignore", "gen.c\n");
    repo.write(".varn-format-ignore", "skip.c\n");
    repo.commit_all();
    repo.write("new.c", k_bad);
    repo.write("sub/s.c", "int s;\n\tint t;\n");
    repo.write("notes.txt", "notes  \n");
    repo.write("gen.c", k_bad);
    repo.write("empty.c", "");
    repo.write("skip.c", k_bad);
    fs::create_symlink("new.c", repo.path("link.c"));
}

TEST(Untracked, NamedFilesAndAllWithTheOptionAreCandidatesWithEveryLine)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> settings;
        std::string subdirectory;
        Lines calls;
    };
    const Lines both = {"--lines=1:2 --assume-filename=new.c", "--lines=1:2 --assume-filename=sub/s.c"};
    const std::vector<Case> cases = {
        {"named after --", {"--", "new.c"}, {}, "", {"--lines=1:2 --assume-filename=new.c"}},
        {"named without --", {"new.c"}, {}, "", {"--lines=1:2 --assume-filename=new.c"}},
        {"named from a subdirectory", {"s.c", "../new.c"}, {}, "sub", both},
        {"a directory names no file", {"--", "sub"}, {}, "", {}},
        {"a directory with --untracked", {"-u", "--", "sub"}, {}, "", {"--lines=1:2 --assume-filename=sub/s.c"}},
        {"all with --untracked", {"--untracked"}, {}, "", both},
        {"all with --untracked from a subdirectory", {"-u"}, {}, "sub", both},
        {"all by the setting", {}, {{"varnFormat.untracked", "true"}}, "", both},
        {"the setting turned off by --no-untracked", {"--no-untracked"}, {{"varnFormat.untracked", "yes"}}, "", {}},
        {"an ignored file, named", {"gen.c", "empty.c"}, {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo repo;
        make_untracked_files(repo);
        for (const auto& [key, value] : c.settings) {
            repo.git({"config", key, value});
        }
        UserIndexCheck index(repo);
        ToolRun run;
        run.args = {"--diff", "--jobs=1"};
        run.args.insert(run.args.end(), c.args.begin(), c.args.end());
        run.subdirectory = c.subdirectory;

        ChildResult result = repo.run_tool_with(run);

        EXPECT_EQ(result.status, c.calls.empty() ? 0 : 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(formatting_calls(repo), c.calls);
        if (!c.calls.empty() && c.calls.front() == "--lines=1:2 --assume-filename=new.c") {
            EXPECT_NE(result.out.find("+++ b/new.c\n@@ -1,2 +1,2 @@\n-\tint n;  \n+    int n;\n"), std::string::npos)
                << result.out;
        }
        EXPECT_EQ(repo.read("new.c"), k_bad);
        index.expect_untouched();
        EXPECT_EQ(repo.git({"ls-files"}).out, ".gitignore\n.varn-format-ignore\na.c\n");
    }
}

// The link, the text file and the file the formatter ignores go the way any changed file of
// their kind goes; the ignored and the empty file are no changed files at all.
TEST(Untracked, TheSelectionRulesApply)
{
    TempRepo repo;
    make_untracked_files(repo);

    ChildResult result = repo.run_tool({"-u", "-v", "--diffstat"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, " new.c   | 2 +-\n sub/s.c | 2 +-\n 2 files changed, 2 insertions(+), 2 deletions(-)\n");
    Lines lines = split_lines(result.err);
    ASSERT_GE(lines.size(), 7U) << result.err;
    EXPECT_EQ(lines[0], "Ignoring the following files (wrong extension, symlink, or ignored by varn-format):");
    EXPECT_EQ(std::set<std::string>(lines.begin() + 1, lines.begin() + 4),
              (std::set<std::string>{"    link.c", "    notes.txt", "    skip.c"}));
    EXPECT_EQ(Lines(lines.begin() + 4, lines.begin() + 7),
              (Lines{"Running varn-format on the following files:", "    new.c", "    sub/s.c"}));
}

// An untracked file counts as wholly unstaged: written only with -f or --merge.
TEST(Untracked, AreWrittenOnlyWithForceOrMerge)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        bool written;
    };
    for (const Case& c : std::vector<Case>{{{}, 2, false}, {{"-f"}, 1, true}, {{"--merge"}, 1, true}}) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TempRepo repo;
        make_untracked_files(repo);
        repo.write("a.c", "int a;\n\tint b;\n");
        repo.git({"add", "a.c"});
        UserIndexCheck index(repo);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--", "a.c", "new.c"});

        ChildResult result = repo.run_tool(args);

        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.written) {
            EXPECT_EQ(result.out, "changed files:\n    a.c\n    new.c\n" + k_undo_line);
            EXPECT_EQ(repo.read("a.c"), "int a;\n    int b;\n");
            EXPECT_EQ(repo.read("new.c"), k_formatted);
        } else {
            EXPECT_EQ(result.err.rfind("The following files would be modified but have unstaged changes:\n"
                                       "??\tnew.c\n"
                                       "Please commit, stage, or stash them first.\n",
                                       0),
                      0U)
                << result.err;
            EXPECT_EQ(repo.read("a.c"), "int a;\n\tint b;\n");
            EXPECT_EQ(repo.read("new.c"), k_bad);
        }
        index.expect_untouched();
    }
}

// In the staged and two-commit modes an untracked file is no part of the change.
TEST(Untracked, AreNoPartOfTheStagedOrTwoCommitChange)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
        std::string subdirectory = "";
    };
    const std::string skipped = "skipping new.c: not tracked (git add -N new.c to include it)\n";
    // Named from a subdirectory, each word as typed, also through "..".
    const std::vector<Case> cases = {
        {{"--staged", "--diff", "--", "new.c"}, 0, "no modified files to format\n", skipped},
        {{"--staged", "--diff", "a.c", "new.c"}, 1, "", skipped},
        {{"--diff", "HEAD~1", "HEAD", "--", "a.c", "new.c"}, 1, "", skipped},
        {{"-q", "--staged", "--diff", "--", "new.c"}, 0, "", ""},
        {{"--staged", "-u"}, 2, "", "error: --untracked is not allowed with --staged\n"},
        {{"-u", "--diff", "HEAD~1", "HEAD"}, 2, "", "error: --untracked is not allowed when two commits are given\n"},
        {{"--staged", "--diff", "--", "../new.c", "s.c"}, 0, "no modified files to format\n",
         "skipping ../new.c: not tracked (git add -N ../new.c to include it)\n"
         "skipping s.c: not tracked (git add -N s.c to include it)\n",
         "sub"},
        {{"--staged", "--diff", "--", "../sub/s.c"}, 0, "no modified files to format\n",
         "skipping ../sub/s.c: not tracked (git add -N ../sub/s.c to include it)\n", "sub"},
        {{"--staged", "--diff", "--", "{top}/sub/s.c"}, 0, "no modified files to format\n",
         "skipping {top}/sub/s.c: not tracked (git add -N {top}/sub/s.c to include it)\n", "sub"},
    };
    // "{top}" stands for the top level's absolute path.
    auto at_top = [](std::string text, const TempRepo& repo) {
        for (std::size_t at = text.find("{top}"); at != std::string::npos; at = text.find("{top}")) {
            text.replace(at, 5, repo.path());
        }
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TempRepo repo;
        make_untracked_files(repo);
        repo.write("a.c", "int a;\n\tint b;\n");
        repo.git({"add", "a.c"});
        repo.git({"commit", "-q", "-m", "second"});
        repo.write("a.c", "int a;\n\tint b;\n\tint c;\n");
        repo.git({"add", "a.c"});
        // The setting asks for untracked files where they can be: no error elsewhere.
        repo.git({"config", "varnFormat.untracked", "true"});
        ToolRun run;
        for (const std::string& word : c.args) {
            run.args.push_back(at_top(word, repo));
        }
        run.subdirectory = c.subdirectory;

        ChildResult result = repo.run_tool_with(run);

        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.err, at_top(c.err, repo));
        if (c.status != 1) {
            EXPECT_EQ(result.out, c.out);
        }
        EXPECT_EQ(repo.formatter_log().find("new.c"), std::string::npos) << repo.formatter_log();
    }
}

// A word after "--" must match something: on disk, or a path Git knows in the index, the base
// or the formatted commit. A deleted file or a pattern is such a word.
TEST(Untracked, AWordAfterDashDashThatMatchesNothingStops)
{
    TempRepo repo;
    repo.write("a.c", "int a;\n");
    repo.write("gone.c", "int g;\n");
    repo.write("later.c", "int l;\n");
    repo.commit_all();
    repo.git({"rm", "-q", "later.c"});
    repo.commit_all();
    repo.git({"rm", "-q", "gone.c"});
    repo.write("a.c", "int a;\n\tint b;\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    for (const Case& c : std::vector<Case>{
             {{"--diff", "--", "nothing.c"}, 2, "error: 'nothing.c' matches no file\n"},
             {{"--diff", "--", "a.c", "sub/nothing.c"}, 2, "error: 'sub/nothing.c' matches no file\n"},
             {{"--staged", "--diff", "--", "nothing.c"}, 2, "error: 'nothing.c' matches no file\n"},
             // After "--" a word that names a revision is a path, and here one of nothing.
             {{"--diff", "--", "HEAD"}, 2, "error: 'HEAD' matches no file\n"},
             {{"--diff", "--", "gone.c"}, 0, ""},
             {{"--diff", "--", "*.c"}, 1, ""},
             {{"--diff", "HEAD~1", "HEAD", "--", "later.c"}, 0, ""},
             {{"--diff", "HEAD", "HEAD~1", "--", "later.c"}, 0, ""},
             {{"--diff", "HEAD~1", "HEAD", "--", "nothing.c"}, 2, "error: 'nothing.c' matches no file\n"},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ChildResult result = repo.run_tool(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.err, c.err);
    }
}

// Words after "--" that only Git knows (files deleted since the base or the commit) are asked of Git
// in one listing for each tree, however many there are; a word that matches nothing is still named.
TEST(Untracked, WordsOnlyGitKnowsAreCheckedInOneListingATree)
{
    // HEAD adds the files of `gone`, which are then removed from the index and the disk.
    TempRepo repo;
    repo.write("a.c", "int a;\n");
    repo.commit_all();
    std::vector<std::string> gone;
    for (int i = 0; i < 20; ++i) {
        gone.push_back("gone" + std::to_string(i) + ".c");
        repo.write(gone.back(), "int g;\n");
    }
    repo.write("a.c", "int a;\n\tint b;\n");
    repo.commit_all();
    std::vector<std::string> removal = {"rm", "-q"};
    removal.insert(removal.end(), gone.begin(), gone.end());
    repo.git(removal);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> extra_words;
        int status;
        std::optional<std::size_t> listings;
    };
    for (const Case& c : std::vector<Case>{
             {{"--diff"}, {}, 0, 1},
             {{"--diff", "HEAD~1", "HEAD"}, {"a.c"}, 1, 2},
             {{"--diff"}, {"nothing.c"}, 2, std::nullopt},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.args) + " " + ::testing::PrintToString(c.extra_words));
        const std::string log = repo.root() + "/git-calls";
        std::filesystem::remove(log);
        ToolRun run;
        put_fake_git_on_path(repo, run, "", "echo \"$*\" >> '" + log + "'");
        ChildRequest request;
        request.words = {"git-varn-format"};
        request.words.insert(request.words.end(), c.args.begin(), c.args.end());
        request.words.push_back("--");
        request.words.insert(request.words.end(), gone.begin(), gone.end());
        request.words.insert(request.words.end(), c.extra_words.begin(), c.extra_words.end());
        request.directory = repo.path();
        request.environment = repo.environment(run);

        ChildResult result = run_child(request);

        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.err, c.status == 2 ? "error: 'nothing.c' matches no file\n" : "");
        std::size_t listings = 0;
        for (const std::string& call : split_lines(read_file(log))) {
            if (call.find("--with-tree=") != std::string::npos) {
                ++listings;
            }
        }
        if (c.listings) {
            EXPECT_EQ(listings, *c.listings) << read_file(log);
        }
    }
}

}  // namespace
}  // namespace gvf::testing
