// The pre-commit hook of contrib/ in a throwaway repository, and the check a CI job runs on a
// pull request.

#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

namespace fs = std::filesystem;

// Has to match the shipped script's message word for word, newline included. A refusal over
// formatting must start stderr with it; when the tool itself fails, it must not appear at all.
const char* const k_refused = "pre-commit: the staged changes need formatting; commit refused.\n";

// Copies the script from the source tree straight into the repository, without going through
// `--install-hook`, so these tests judge the script alone.
void install_hook(TempRepo& repo)
{
    fs::path hook = repo.path(".git/hooks/pre-commit");
    // The copy fails without its target directory, and creating one that exists already is
    // harmless.
    fs::create_directories(hook.parent_path());
    fs::copy_file(TempRepo::source_dir() + "/contrib/pre-commit", hook, fs::copy_options::overwrite_existing);
    // Replaces whatever mode the copy got with 0755. Git ignores a hook that is not executable,
    // and the commits meant to be refused would then go through.
    fs::permissions(hook, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

// Gives the commit id with its trailing newline, good for comparing before and after, or "" while
// the branch has no commit yet.
std::string head_of(TempRepo& repo)
{
    // `--verify -q` makes an unborn HEAD a quiet failure, and passing false lets that status come
    // back here to be turned into "".
    ChildResult result = repo.git({"rev-parse", "--verify", "-q", "HEAD"}, false);
    return result.status == 0 ? result.out : "";
}

// `git commit` with the isolated environment, PATH changed when `search_path` is given.
ChildResult commit(TempRepo& repo, std::vector<std::string> extra_args, const std::string& search_path = "")
{
    ToolRun run;
    if (!search_path.empty()) {
        run.env["PATH"] = search_path;
    }
    ChildRequest request;
    request.words = {"git", "commit", "-q", "-m", "change"};
    // The extra words go last because a row may pass `--` and a path, after which Git would read
    // an option such as `-m` as a path.
    request.words.insert(request.words.end(), extra_args.begin(), extra_args.end());
    request.directory = repo.path();
    request.environment = repo.environment(run);
    return run_child(request);
}

// Looks at the script in the source tree itself. install_hook sets the mode of its copy, so the
// other tests would still pass if the shipped script lost its executable bit.
TEST(PreCommitHook, ShipsExecutable)
{
    fs::perms perms = fs::status(TempRepo::source_dir() + "/contrib/pre-commit").permissions();
    EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
}

// Each row prepares the change on top of a first commit that holds a.c, b.c (with a badly
// formatted line of old) and notes.txt, and commits it with the hook installed.
struct CommitCase {
    const char* name;
    // Runs once the first commit exists and the hook is in place, and leaves index and working
    // tree as the commit should find them.
    std::function<void(TempRepo&)> prepare;
    // With `-a` or a path, Git prepares an index other than the plain staged one and names it to
    // the hook in GIT_INDEX_FILE. Those rows therefore show that the hook checks what is about to
    // be committed, not just what was staged before.
    std::vector<std::string> commit_args;
    // Selects between the two groups of expectations after the commit.
    bool refused;
};

TEST(PreCommitHook, PassesFormattedChangesAndRefusesTheOthers)
{
    const std::vector<CommitCase> cases = {
        {"a well-formatted staged edit",
         [](TempRepo& repo) {
             repo.write("a.c", "int a;\nint a2;\n");
             repo.git({"add", "a.c"});
         },
         {}, false},
        {"a badly formatted file that is no source file",
         [](TempRepo& repo) {
             repo.write("notes.txt", "notes  \n\tmore\n");
             repo.git({"add", "notes.txt"});
         },
         {}, false},
        {"an edit beside an old badly formatted line, which does not count",
         [](TempRepo& repo) {
             repo.write("b.c", "int b;  \nint b2;\n");
             repo.git({"add", "b.c"});
         },
         {}, false},
        {"a good staged edit while the working tree holds a bad unstaged one",
         [](TempRepo& repo) {
             repo.write("a.c", "int a;\nint a2;\n");
             repo.git({"add", "a.c"});
             // The tab-indented third line exists in the working tree but not in the index, so it
             // is no part of the commit and must not cause a refusal.
             repo.write("a.c", "int a;\nint a2;\n\tint a3;\n");
         },
         {}, false},
        {"a badly formatted staged edit",
         [](TempRepo& repo) {
             repo.write("a.c", "int a;\nint a2;  \n");
             repo.git({"add", "a.c"});
         },
         {}, true},
        {"a badly formatted new file",
         [](TempRepo& repo) {
             // The file is absent from HEAD, which makes its whole content changed lines.
             repo.write("src/new.c", "\tint n;\n");
             repo.git({"add", "src/new.c"});
         },
         {}, true},
        {"commit -a of a badly formatted unstaged edit",
         [](TempRepo& repo) { repo.write("a.c", "int a;\nint a2;  \n"); }, {"-a"}, true},
        {"commit of a path whose bad edit is not staged",
         [](TempRepo& repo) { repo.write("a.c", "int a;\nint a2;  \n"); }, {"--", "a.c"}, true},
    };
    for (const CommitCase& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        repo.write("a.c", "int a;\n");
        repo.write("b.c", "int b;  \n");
        repo.write("notes.txt", "notes\n");
        repo.commit_all();
        // Installed after the first commit, so that the badly formatted line of b.c gets into the
        // history unchecked.
        install_hook(repo);
        row.prepare(repo);
        // The three snapshots are taken between the preparation and the commit, so a difference
        // later on can come from the commit or its hook but not from the row's own edits.
        std::string head_before = head_of(repo);
        // `ls-files --stage` prints the mode, object id and path of each entry, so equal output
        // means equal staged content.
        std::string staged_before = repo.git({"ls-files", "--stage"}).out;
        std::string a_before = repo.read("a.c");

        ChildResult result = commit(repo, row.commit_args);

        if (row.refused) {
            EXPECT_EQ(result.status, 1) << result.err;
            EXPECT_EQ(head_of(repo), head_before);
            EXPECT_EQ(repo.git({"ls-files", "--stage"}).out, staged_before);
            EXPECT_EQ(repo.read("a.c"), a_before);
            // Searching backwards from position 0 can match at the start alone, so this demands
            // that the message comes first, ahead of the diff.
            EXPECT_EQ(result.err.rfind(k_refused, 0), 0U) << result.err;
            // The newline in front ties the match to the start of a line, as in a real diff
            // header.
            EXPECT_NE(result.err.find("\n+++ b/"), std::string::npos) << result.err;
            EXPECT_NE(result.err.find("git varn-format --staged"), std::string::npos) << result.err;
        } else {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_NE(head_of(repo), head_before);
            // A hook that lets the commit through must be silent.
            EXPECT_EQ(result.err, "");
        }
        // Holds for both outcomes: neither a refused nor an accepted commit may leave the tool's
        // temporary index behind.
        EXPECT_FALSE(repo.exists(k_temporary_index));
    }
}

TEST(PreCommitHook, ShowsTheDiffOfTheFormatting)
{
    TempRepo repo;
    repo.write("a.c", "int a;\n");
    repo.commit_all();
    install_hook(repo);
    repo.write("a.c", "int a;\nint a2;  \n");
    repo.git({"add", "a.c"});

    ChildResult result = commit(repo, {});

    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("--- a/a.c\n+++ b/a.c\n@@ -1,2 +1,2 @@\n int a;\n-int a2;  \n+int a2;\n"),
              std::string::npos)
        << result.err;
}

// With varnFormat.hook = fix the hook also writes the formatting of the staged lines into the
// working tree, keeping unstaged edits, and still refuses the commit; it stages nothing.
TEST(PreCommitHook, FixModeFormatsTheWorkingTreeAndRefuses)
{
    TempRepo repo;
    repo.write("a.c", numbered(20));
    repo.commit_all();
    install_hook(repo);
    repo.git({"config", "varnFormat.hook", "fix"});
    repo.write("a.c", numbered(20, {{2, "int v2;   "}}));
    repo.git({"add", "a.c"});
    repo.write("a.c", numbered(20, {{2, "int v2;   "}, {18, "int v18; // not staged"}}));
    std::string head_before = head_of(repo);
    std::string staged_before = repo.git({"ls-files", "--stage"}).out;

    ChildResult refused = commit(repo, {});

    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_EQ(head_of(repo), head_before);
    EXPECT_EQ(repo.git({"ls-files", "--stage"}).out, staged_before);
    // Compares the whole of stderr, so fix mode must not print the diff as well when it has
    // written the formatting.
    EXPECT_EQ(refused.err, std::string(k_refused) +
                               "Their formatting is now in the working tree (nothing was staged).\n"
                               "To review it: git diff\n"
                               "To stage it: git add -p (or git add FILE...), then commit again.\n");
    EXPECT_EQ(repo.read("a.c"), numbered(20, {{18, "int v18; // not staged"}}));

    // Staged as the hook suggests, the formatted change goes through.
    repo.git({"add", "a.c"});
    ChildResult passed = commit(repo, {});
    EXPECT_EQ(passed.status, 0) << passed.err;
    EXPECT_NE(head_of(repo), head_before);

    // A conflict between the formatting and an unstaged edit changes nothing; the hook shows the
    // check's diff as without the fix mode.
    repo.write("a.c", numbered(20, {{3, "int v3;   "}}));
    repo.git({"add", "a.c"});
    repo.write("a.c", numbered(20, {{3, "int v3;   // edited again"}}));
    ChildResult conflicting = commit(repo, {});
    EXPECT_EQ(conflicting.status, 1);
    // Searched for rather than compared whole, because the diff follows. The order matters: the
    // tool's error, then the hook's note that nothing could be written, then the usual refusal.
    EXPECT_NE(conflicting.err.find("error: the formatting of a.c conflicts with its unstaged changes\n"
                                   "hint: stage or stash the unstaged changes of the files named, then run again;\n"
                                   "hint: or run with -f to write the formatting over them, which discards those "
                                   "changes\n"
                                   "pre-commit: could not write the formatting into the working tree (see above).\n" +
                                   std::string(k_refused)),
              std::string::npos)
        << conflicting.err;
    // The user's text stays, spaces before the comment included, which shows that the hook did not
    // force the formatting over it.
    EXPECT_EQ(repo.read("a.c"), numbered(20, {{3, "int v3;   // edited again"}}));
    EXPECT_FALSE(repo.exists(k_temporary_index));
}

TEST(PreCommitHook, RefusesWithTheToolsErrorWhenTheToolFails)
{
    struct Case {
        const char* name;
        std::string search_path;  // empty: the test's own, with the tool and the stand-in
        // Part of the message from whichever program failed; the hook must let it through to the
        // user.
        std::string expected_error;
        // The status as the hook words it. `git commit` itself ends with 1 in each row, so the
        // hook's text is the one place where 2 and 1 can be told apart.
        std::string expected_status;
    };
    const std::vector<Case> cases = {
        {"the formatter fails", "", "varn-format: cannot format a.c\n", "status 2"},
        {"the formatter is missing", TempRepo::tool_dir() + ":/usr/bin:/bin", "cannot find executable \"varn-format\"",
         "status 2"},
        // Git's own status 1 comes without a diff and must not read as "formatting needed".
        {"git varn-format is not installed", "/usr/bin:/bin", "'varn-format' is not a git command", "status 1"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        repo.write("a.c", "int a;\n");
        repo.commit_all();
        install_hook(repo);
        // This line makes the formatter fail in the first row. The other rows fail earlier, when
        // the formatter or the tool is not found on their PATH.
        repo.write("a.c", "int a;\nint a2; // FORMAT-FAIL\n");
        repo.git({"add", "a.c"});
        std::string head_before = head_of(repo);

        ChildResult result = commit(repo, {}, row.search_path);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(head_of(repo), head_before);
        EXPECT_NE(result.err.find(row.expected_error), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("pre-commit: \"git varn-format --staged --diff\" failed with " + row.expected_status +
                                  "; commit refused.\n"),
                  std::string::npos)
            << result.err;
        // A failed tool has not judged the formatting, so the user must not be told that the
        // changes need it.
        EXPECT_EQ(result.err.find(k_refused), std::string::npos) << result.err;
    }
}

// The very first commit of a repository has no HEAD to compare with: the hook must still
// check it, against the empty tree.
TEST(PreCommitHook, ChecksTheFirstCommitOfARepository)
{
    struct Case {
        const char* name;
        std::string content;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"well formatted", "int a;\n", false},
        {"badly formatted", "int a;  \n", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        // Installed before anything is committed, unlike in the other tests, so the hook runs
        // while HEAD names no commit.
        install_hook(repo);
        repo.write("a.c", row.content);
        repo.git({"add", "a.c"});

        ChildResult result = commit(repo, {});

        if (row.refused) {
            EXPECT_EQ(result.status, 1) << result.err;
            // Still empty: the refused commit did not create the branch's first commit.
            EXPECT_EQ(head_of(repo), "");
            EXPECT_EQ(result.err.rfind(k_refused, 0), 0U) << result.err;
            EXPECT_NE(result.err.find("+++ b/a.c\n"), std::string::npos) << result.err;
        } else {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_NE(head_of(repo), "");
        }
    }
}

// The check a CI job runs on a pull request: `git varn-format --diff <base> HEAD`, status 1
// when the pull request's lines need formatting.
TEST(CiCheck, FailsExactlyWhenThePullRequestNeedsFormatting)
{
    TempRepo repo;
    repo.write("a.c", "int a;\n");
    repo.write("b.c", "int b;  \n");
    repo.commit_all();
    // Branches off while b.c still has its badly formatted line, so feature goes on carrying that
    // line after main has fixed it.
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.write("a.c", "int a;\nint a2;\n");
    repo.commit_all();
    // main moves on after the branch point and fixes the old line of b.c.
    repo.git({"checkout", "-q", "main"});
    repo.write("b.c", "int b;\n");
    repo.commit_all();
    repo.git({"checkout", "-q", "feature"});

    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
    };
    // Clean means that the lines written on feature are well formatted; a row may still expect
    // status 1 because of the commit it compares with.
    const std::vector<Case> clean_cases = {
        {"from the merge base", {"--diff", "--diff_from_common_commit", "main", "HEAD"}, 0},
        // Against main itself, the line main fixed counts as a change of the pull request.
        {"from main", {"--diff", "main", "HEAD"}, 1},
    };
    for (const Case& row : clean_cases) {
        SCOPED_TRACE(row.name);
        ChildResult result = repo.run_tool(row.args);
        EXPECT_EQ(result.status, row.status) << result.out << result.err;
    }

    // Feature is checked out again at this point, so the bad line becomes part of the pull request
    // and both ways of comparing must report it.
    repo.write("a.c", "int a;\nint a2;\n\tint a3;\n");
    repo.commit_all();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--diff", "main", "HEAD"}, {"--diff", "--diff_from_common_commit", "main", "HEAD"}}) {
        SCOPED_TRACE(args[1]);
        ChildResult result = repo.run_tool(args);
        EXPECT_EQ(result.status, 1) << result.err;
        // The status proves little for the plain comparison with main, which was 1 before this
        // commit too. The diff shows that the new line was found: its tab becomes four spaces.
        EXPECT_NE(result.out.find("-\tint a3;\n+    int a3;\n"), std::string::npos) << result.out;
    }
}

}  // namespace
}  // namespace gvf::testing
