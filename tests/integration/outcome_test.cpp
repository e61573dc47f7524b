// The outcome end to end: diff, diffstat and applying in every mode with their statuses, the
// unstaged-changes guard and --force, hunk selection driven from standard input, and a failing
// hunk selection. After every run the user's index is as it was and no temporary index remains.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace gvf::testing {
namespace {

using Lines = std::vector<std::string>;

// The committed baseline, lines of the form `int v1;`, which the formatter leaves alone. An edit
// whose only fault is trailing blanks therefore formats back to exactly this text.
const std::string k_clean = numbered(20);
// Formatting removes the two trailing blanks, which gives `k_clean` again, so a.c needs no
// formatted constant of its own.
const std::string k_a_bad = numbered(20, {{2, "int v2;  "}});
// The leading tab becomes four spaces rather than vanishing, so the formatted text differs from
// both this one and `k_clean`.
const std::string k_b_bad = numbered(20, {{3, "\tint v3;"}});
const std::string k_b_formatted = numbered(20, {{3, "    int v3;"}});

bool ends_with(const std::string& text, const std::string& suffix)
{
    // The size test has to come first: with a shorter text the unsigned subtraction would wrap to
    // a huge position and `compare` would throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Where the edits of a case live. `make_edits` prepares the repository for the mode, and the
// arguments paired with it in the test must name the same place.
enum class Mode { working_tree, staged, two_commits };

// a.c and sub/b.c committed clean, then edited: badly formatted lines, or (`formattable` off)
// edits the formatter leaves alone. The edits are staged, or committed in the two-commit mode.
void make_edits(TempRepo& repo, Mode mode, bool formattable)
{
    repo.write("a.c", k_clean);
    repo.write("sub/b.c", k_clean);
    repo.commit_all();
    // Even the edits that need no formatting change a line, so a run that reports nothing has had
    // a changed line to look at and did not merely see an empty diff.
    repo.write("a.c", formattable ? k_a_bad : numbered(20, {{2, "int w2;"}}));
    repo.write("sub/b.c", formattable ? k_b_bad : numbered(20, {{3, "int w3;"}}));
    // Staged for the working tree mode as well: the working copy then equals the index, and the
    // guard against unstaged changes has nothing to refuse.
    repo.git({"add", "-A"});
    // The second commit makes `HEAD~1` the clean state and `HEAD` the edited one, the two names
    // the two-commit mode passes.
    if (mode == Mode::two_commits) {
        repo.commit_all();
    }
}

std::string short_id(const TempRepo& repo, const std::string& content)
{
    // Git abbreviates the ids on its `index` lines to seven digits in a repository as small as
    // this one.
    return blob_id(repo, content).substr(0, 7);
}

std::string expected_diff(const TempRepo& repo)
{
    return "diff --git a/a.c b/a.c\n"
           "index " + short_id(repo, k_a_bad) + ".." + short_id(repo, k_clean) + " 100644\n"
           "--- a/a.c\n"
           "+++ b/a.c\n"
           "@@ -1,5 +1,5 @@\n"
           " int v1;\n"
           "-int v2;  \n"
           "+int v2;\n"
           " int v3;\n"
           " int v4;\n"
           " int v5;\n"
           "diff --git a/sub/b.c b/sub/b.c\n"
           "index " + short_id(repo, k_b_bad) + ".." + short_id(repo, k_b_formatted) + " 100644\n"
           "--- a/sub/b.c\n"
           "+++ b/sub/b.c\n"
           "@@ -1,6 +1,6 @@\n"
           " int v1;\n"
           " int v2;\n"
           "-\tint v3;\n"
           "+    int v3;\n"
           " int v4;\n"
           " int v5;\n"
           " int v6;\n";
}

// A reformatted line counts as one deletion and one insertion, so each file shows `2 +-` and the
// total is two of each. The shorter name is padded to the width of `sub/b.c`.
const std::string k_expected_stat =
    " a.c     | 2 +-\n"
    " sub/b.c | 2 +-\n"
    " 2 files changed, 2 insertions(+), 2 deletions(-)\n";

// Crosses three modes with five outcomes, less the two applying ones for two commits, and runs
// each pair with and without something to format: 13 pairs, 26 runs. Each run gets a new
// repository, because applying rewrites the files the next run would start from.
TEST(Outcome, EveryModeShowsOrAppliesWithItsStatus)
{
    enum class Shown { diff, diffstat, both, apply, apply_quietly };
    struct Case {
        Mode mode;
        std::string mode_name;
        std::vector<std::string> mode_args;
    };
    const std::vector<Case> modes = {
        {Mode::working_tree, "working tree", {}},
        {Mode::staged, "staged", {"--staged"}},
        {Mode::two_commits, "two commits", {"HEAD~1", "HEAD"}},
    };
    const std::vector<std::pair<Shown, std::string>> outcomes = {
        {Shown::diff, "--diff"},   {Shown::diffstat, "--diffstat"}, {Shown::both, "--diff --diffstat"},
        {Shown::apply, "applying"}, {Shown::apply_quietly, "applying at -q"},
    };
    for (const Case& mode : modes) {
        for (const auto& [shown, shown_name] : outcomes) {
            // With both options the diff alone is expected, so `both` counts as showing a diff and
            // there is no combined text to compare with.
            bool shows_diff = shown == Shown::diff || shown == Shown::both;
            bool applies = shown == Shown::apply || shown == Shown::apply_quietly;
            if (mode.mode == Mode::two_commits && applies) {
                continue;  // two commits are only shown
            }
            for (bool formattable : {true, false}) {
                SCOPED_TRACE(mode.mode_name + ", " + shown_name + (formattable ? "" : ", nothing to format"));
                TempRepo repo;
                make_edits(repo, mode.mode, formattable);
                const std::string a_before = repo.read("a.c");
                const std::string b_before = repo.read("sub/b.c");
                // Set up after the last staging and before the run, since the setup itself changes
                // the index and only the run must leave it alone.
                UserIndexCheck index(repo);
                std::vector<std::string> args = mode.mode_args;
                if (shows_diff) {
                    args.push_back("--diff");
                }
                if (shown == Shown::diffstat || shown == Shown::both) {
                    args.push_back("--diffstat");
                }
                if (shown == Shown::apply_quietly) {
                    args.push_back("-q");
                }

                ChildResult result = repo.run_tool(args);

                EXPECT_EQ(result.err, "");
                if (!formattable) {
                    EXPECT_EQ(result.status, 0);
                    // Two reasons for silence when nothing needs formatting: `-q`, and the
                    // two-commit mode in any of its forms. The other runs print the sentence, even
                    // when a diff or diffstat was asked for.
                    bool quiet = shown == Shown::apply_quietly || mode.mode == Mode::two_commits;
                    EXPECT_EQ(result.out, quiet ? "" : "varn-format did not modify any files\n");
                } else if (applies) {
                    // Status 1 is not an error here: it reports that formatting changes were
                    // found, whether they were applied or, as below, only shown.
                    EXPECT_EQ(result.status, 1);
                    // `+` binds tighter than `?:`, so the undo line belongs to the first branch
                    // and a quiet run expects no output at all.
                    EXPECT_EQ(result.out, shown == Shown::apply ? "changed files:\n    a.c\n    sub/b.c\n" + k_undo_line : "");
                } else {
                    EXPECT_EQ(result.status, 1);
                    EXPECT_EQ(result.out, shows_diff ? expected_diff(repo) : k_expected_stat);
                }
                // Files are written in just one combination, applying with something to format. In
                // the others they must equal what was read before the run, showing a diff
                // included.
                if (applies && formattable) {
                    EXPECT_EQ(repo.read("a.c"), k_clean);
                    EXPECT_EQ(repo.read("sub/b.c"), k_b_formatted);
                } else {
                    EXPECT_EQ(repo.read("a.c"), a_before);
                    EXPECT_EQ(repo.read("sub/b.c"), b_before);
                }
                index.expect_untouched();
            }
        }
    }
}

// Both branches start from the same commit, so the choice of base decides whether the change made
// on main counts as a changed line of feature.
TEST(Outcome, TwoCommitsOnDivergedBranchesSelectLinesByTheChosenBase)
{
    // main changes line 5 of the base, which was already badly formatted; feature changes line 12.
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string call;
        Lines changes;
    };
    const std::vector<Case> cases = {
        {"against the first commit", {"--diff", "main", "feature"}, "--lines=5:5 --lines=12:12 --assume-filename=a.c",
         {"-int v5;  ", "+int v5;", "-\tint v12;", "+    int v12;"}},
        {"against the common commit", {"--diff", "--diff_from_common_commit", "main", "feature"},
         "--lines=12:12 --assume-filename=a.c", {"-\tint v12;", "+    int v12;"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        repo.write("a.c", numbered(20, {{5, "int v5;  "}}));
        repo.commit_all();
        // The branch has to be created before main moves on, so that the first commit stays the
        // common one.
        repo.git({"checkout", "-q", "-b", "feature"});
        repo.write("a.c", numbered(20, {{5, "int v5;  "}, {12, "\tint v12;"}}));
        repo.commit_all();
        repo.git({"checkout", "-q", "main"});
        repo.write("a.c", numbered(20, {{5, "int five;"}}));
        repo.commit_all();
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(row.args);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(diff_changes(result.out), row.changes) << result.out;
        // Comparing with a list of one also proves that the formatter was called once, with both
        // ranges in the same call rather than one call for each.
        EXPECT_EQ(formatting_calls(repo), Lines{row.call});
        EXPECT_EQ(repo.read("a.c"), numbered(20, {{5, "int five;"}}));
        index.expect_untouched();
    }
}

// Three files change between the commits, and each is there for a reason: a.c needs formatting,
// clean.c has a changed line that is already well formatted, and notes.txt has trailing blanks but
// is not a file the tool formats. Only the first may appear.
TEST(Outcome, TwoCommitDiffShowsOnlyFilesTheFormatterChanged)
{
    TempRepo repo;
    repo.write("a.c", k_clean);
    repo.write("clean.c", k_clean);
    repo.write("notes.txt", "notes\n");
    repo.commit_all();
    repo.write("a.c", numbered(20, {{2, "int v2;  "}}));
    repo.write("clean.c", numbered(20, {{2, "int w;"}}));
    repo.write("notes.txt", "notes  \n");
    repo.commit_all();
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({"--diff", "HEAD~1", "HEAD"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "diff --git a/a.c b/a.c\n"
                          "index " + short_id(repo, numbered(20, {{2, "int v2;  "}})) + ".." +
                              short_id(repo, k_clean) + " 100644\n"
                          "--- a/a.c\n"
                          "+++ b/a.c\n"
                          "@@ -1,5 +1,5 @@\n"
                          " int v1;\n"
                          "-int v2;  \n"
                          "+int v2;\n"
                          " int v3;\n"
                          " int v4;\n"
                          " int v5;\n");
    // The stat of two commits, however they are named, counts the same file alone.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--diffstat", "HEAD~1", "HEAD"}, {"--diffstat", "HEAD~1..HEAD"}, {"--diffstat", "HEAD~1...HEAD"},
             {"--diffstat", "HEAD^!"}}) {
        // In this linear history the common commit of `HEAD~1` and `HEAD` is `HEAD~1` itself, and
        // `HEAD^!` is HEAD against its parent, so the four spellings compare the same two commits.
        // One repository serves them all because showing a stat writes nothing.
        SCOPED_TRACE(::testing::PrintToString(args));
        ChildResult stat = repo.run_tool(args);
        EXPECT_EQ(stat.status, 1) << stat.err;
        EXPECT_EQ(stat.out, " a.c | 2 +-\n 1 file changed, 1 insertion(+), 1 deletion(-)\n");
    }
    index.expect_untouched();
}

// The guard concerns files that formatting would modify and that also differ from the index. Each
// case sets up a.c and sub/b.c separately, then checks the refusal or the result of forcing it.
TEST(Outcome, UnstagedChangesGuardTheWorkingTreeUnlessForced)
{
    const std::string staged_edit = numbered(20, {{2, "int v2;  "}});
    const std::string full_edit = numbered(20, {{2, "int v2;  "}, {15, "\tint v15;"}});
    const std::string refusal_start = "The following files would be modified but have unstaged changes:\n";
    const std::string refusal_end = "Please commit, stage, or stash them first.\n"
                                    "hint: or run again with --merge to merge the formatting into their unstaged "
                                    "changes\n";
    // Only the staged mode is warned about `--force` this way, because there the forced content
    // comes from the index and lacks the unstaged edits. In the working tree mode forcing formats
    // those edits along with the rest.
    const std::string staged_refusal_end = refusal_end +
                                           "hint: --force would write the formatted staged content over them, "
                                           "discarding their unstaged changes\n";
    enum class OtherFile { untouched, unstaged_edit, unstaged_clean_edit, staged_then_edited };
    struct Case {
        std::string name;
        std::vector<std::string> args;
        bool a_partly_staged;  // a.c: line 2 staged, line 15 edited on top (else just line 2, staged)
        OtherFile b;           // sub/b.c
        int status;
        std::string out;
        std::string err;
        std::string a_after;  // empty: as it was
        std::string b_after;
    };
    const std::string full_edit_formatted = numbered(20, {{15, "    int v15;"}});
    const std::vector<Case> cases = {
        {"working tree, part of an edit unstaged", {}, true, OtherFile::untouched, 2, "",
         refusal_start + "M\ta.c\n" + refusal_end, "", ""},
        {"working tree, two files with unstaged changes", {}, true, OtherFile::unstaged_edit, 2, "",
         refusal_start + "M\ta.c\nM\tsub/b.c\n" + refusal_end, "", ""},
        {"staged, part of an edit unstaged", {"--staged"}, true, OtherFile::untouched, 2, "",
         refusal_start + "M\ta.c\n" + staged_refusal_end, "", ""},
        {"unstaged changes in a file the formatter leaves alone do not count", {}, false,
         OtherFile::unstaged_clean_edit, 1, "changed files:\n    a.c\n" + k_undo_line, "", k_clean, ""},
        {"working tree, forced: the unstaged edit is formatted too", {"--force"}, true, OtherFile::untouched, 1,
         "changed files:\n    a.c\n" + k_undo_line, "", full_edit_formatted, ""},
        {"staged, forced: the formatted staged content replaces the unstaged edits", {"--staged", "-f"}, true,
         OtherFile::staged_then_edited, 1, "changed files:\n    a.c\n    sub/b.c\n" + k_undo_line, "", k_clean, k_b_formatted},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        repo.write("a.c", k_clean);
        repo.write("sub/b.c", k_clean);
        repo.commit_all();
        repo.write("a.c", staged_edit);
        repo.git({"add", "a.c"});
        if (row.a_partly_staged) {
            repo.write("a.c", full_edit);
        }
        switch (row.b) {
        case OtherFile::untouched:
            break;
        case OtherFile::unstaged_edit:
            repo.write("sub/b.c", numbered(20, {{3, "\tint v3;"}}));
            break;
        case OtherFile::unstaged_clean_edit:
            repo.write("sub/b.c", numbered(20, {{3, "int w3;"}}));
            break;
        case OtherFile::staged_then_edited:
            repo.write("sub/b.c", numbered(20, {{3, "\tint v3;"}}));
            repo.git({"add", "sub/b.c"});
            repo.write("sub/b.c", numbered(20, {{3, "\tint v3;"}, {9, "int nine;"}}));
            break;
        }
        const std::string a_before = repo.read("a.c");
        const std::string b_before = repo.read("sub/b.c");
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(row.args);

        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.out, row.out);
        EXPECT_EQ(result.err, row.err);
        // An empty expectation can stand for "unchanged" because no case expects a file to end up
        // empty.
        EXPECT_EQ(repo.read("a.c"), row.a_after.empty() ? a_before : row.a_after);
        EXPECT_EQ(repo.read("sub/b.c"), row.b_after.empty() ? b_before : row.b_after);
        index.expect_untouched();
    }
}

// The hunks chosen are applied, and the status says whether any file changed.
TEST(Outcome, PatchAppliesOnlyTheChosenHunks)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string answers;
        std::string a_after;
        bool lists_files;
        int status = 1;  // 0 when nothing was written
        // False where the answers stop the selection at the first hunk, by `q` or by the end of
        // input, so the second prompt never appears.
        bool asked_both = true;
    };
    const std::string both_bad = numbered(20, {{2, "int v2;  "}, {18, "\tint v18;"}});
    const std::vector<Case> cases = {
        {"first hunk only", {"--patch"}, "y\nn\n", numbered(20, {{18, "\tint v18;"}}), false},
        {"second hunk only, verbose", {"--patch", "-v"}, "n\ny\n",
         numbered(20, {{2, "int v2;  "}, {18, "    int v18;"}}), true},
        {"both hunks, staged", {"--patch", "--staged"}, "y\ny\n", numbered(20, {{18, "    int v18;"}}), false},
        {"no hunk", {"--patch"}, "n\nn\n", both_bad, false, 0},
        {"no hunk, verbose", {"--patch", "-v"}, "n\nn\n", both_bad, false, 0},
        {"quit at the first hunk", {"--patch"}, "q\n", both_bad, false, 0, false},
        {"end of input", {"--patch"}, "", both_bad, false, 0, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        repo.write("a.c", k_clean);
        repo.commit_all();
        repo.write("a.c", both_bad);
        repo.git({"add", "a.c"});
        UserIndexCheck index(repo);
        ToolRun run;
        run.args = row.args;
        run.input = row.answers;

        ChildResult result = repo.run_tool_with(run);

        EXPECT_EQ(result.status, row.status) << result.err;
        EXPECT_EQ(repo.read("a.c"), row.a_after);
        if (row.lists_files) {
            // Git's hunks and prompts come first in the same output, so only its end can be
            // compared. The list closes it, with no undo line after it.
            EXPECT_TRUE(ends_with(result.out, "\nchanged files:\n    a.c\n")) << result.out;
        } else {
            EXPECT_EQ(result.out.find("changed files:"), std::string::npos) << result.out;
        }
        // Git asked about both hunks.
        EXPECT_EQ(result.out.find("(2/2) ") != std::string::npos, row.asked_both) << result.out;
        index.expect_untouched();
    }
}

// Runs the tool with its standard output on a new pseudo-terminal (so that Git colours what it
// writes there), its standard input read from `run.input` and its standard error captured.
ChildResult run_with_terminal_output(TempRepo& repo, const ToolRun& run)
{
    ChildResult result;
    // `O_NOCTTY` keeps the terminal from becoming the controlling terminal of the test process,
    // and `O_CLOEXEC` keeps the master side out of the program started below.
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master, 0);
    // Both calls must succeed before the other side of the terminal can be opened by its name.
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    std::string terminal = ptsname(master);
    // The parent keeps the terminal open until the child has it, so that reads never see a hang-up early.
    int terminal_fd = open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(terminal_fd, 0);
    const std::string input_path = repo.root() + "/terminal.in";
    const std::string error_path = repo.root() + "/terminal.err";
    // The path is relative to the repository, whose parent is `repo.root()`, so this is the file
    // opened below as `input_path`. Outside the working tree it cannot show up in Git's view of
    // the repository.
    repo.write("../terminal.in", run.input);
    int input = open(input_path.c_str(), O_RDONLY | O_CLOEXEC);
    int error = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> words = {"git", "varn-format"};
    words.insert(words.end(), run.args.begin(), run.args.end());
    std::vector<std::string> environment = repo.environment(run);
    // `execvpe` searches the PATH of the calling process, not the one in the environment it is
    // given. The value is taken from the entry here, without the five characters of `PATH=`, and
    // set in the child before the call.
    std::string search_path;
    for (const std::string& entry : environment) {
        if (entry.rfind("PATH=", 0) == 0) {
            search_path = entry.substr(5);
        }
    }
    // These arrays point into the strings of `words` and `environment`, so neither vector may
    // change between here and the exec. Both arrays must end in a null pointer.
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string directory = repo.path();

    pid_t pid = fork();
    if (pid == 0) {
        // The copies made by `dup2` do not inherit the close-on-exec flag, so descriptors 0 to 2
        // survive the exec while the originals are closed by it.
        dup2(input, 0);
        dup2(terminal_fd, 1);
        dup2(error, 2);
        if (chdir(directory.c_str()) != 0) {
            // `_exit` leaves without running the exit handlers or flushing the buffers the child
            // copied from the test process. 126 and 127 follow the shell's convention for a
            // command that could not be run or found.
            _exit(126);
        }
        setenv("PATH", search_path.c_str(), 1);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent must give up its own copy once the child has been forked; while it held the
    // terminal open, the loop below would never see the end.
    close(terminal_fd);
    close(input);
    close(error);
    char buffer[4096];
    for (;;) {
        // The output is drained before the child is waited for. The other order could hang: a
        // child that fills the terminal's buffer blocks until someone reads it.
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got > 0) {
            result.out.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once every holder of the terminal has closed it
        }
    }
    close(master);
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    // A death by signal becomes a negative number, for example -9 for signal 9, so it cannot be
    // mistaken for an exit status.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
    // Read only after the wait, when the child has finished writing its errors.
    result.err = repo.read("../terminal.err");
    return result;
}

TEST(Outcome, FailingHunkSelectionEndsWithAFailureAndNoTemporaryIndex)
{
    TempRepo repo;
    repo.write("a.c", k_clean);
    repo.commit_all();
    const std::string edited = numbered(20, {{2, "int v2;  "}, {18, "\tint v18;"}});
    repo.write("a.c", edited);
    repo.git({"add", "a.c"});
    // Git filters the coloured hunks through this command; one that reads them and prints
    // nothing makes `git checkout --patch` fail before it asks anything.
    repo.git({"config", "interactive.diffFilter", "cat >/dev/null"});
    UserIndexCheck index(repo);
    ToolRun run;
    run.args = {"--patch"};
    // Both hunks would be accepted if Git got as far as asking, so an unchanged a.c shows that no
    // answer was used.
    run.input = "y\ny\n";
    // Git colours its output, and so uses the filter, only on a terminal whose TERM is set and not
    // `dumb`. This value and the pseudo-terminal are both needed to provoke the failure.
    run.env = {{"TERM", "xterm"}};

    ChildResult result = run_with_terminal_output(repo, run);

    // Status 1 would claim the hunks were applied.
    EXPECT_GT(result.status, 1) << result.err;
    EXPECT_NE(result.err, "");
    EXPECT_EQ(result.out.find("changed files:"), std::string::npos) << result.out;
    EXPECT_EQ(repo.read("a.c"), edited);
    index.expect_untouched();
}

TEST(Outcome, RunUnderGitsPagerFindsTheChanges)
{
    TempRepo repo;
    repo.write("a.c", k_clean);
    repo.commit_all();
    repo.write("a.c", numbered(20, {{2, "int v2;  "}}));
    repo.git({"add", "a.c"});
    UserIndexCheck index(repo);
    ToolRun run;
    // This variable tells Git that its output goes to a pager, so it may colour a diff even when
    // writing to a pipe. The tool must still recognise the changed lines in what it reads from
    // Git.
    run.env = {{"GIT_PAGER_IN_USE", "true"}, {"TERM", "xterm"}};

    ChildResult result = repo.run_tool_with(run);

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "changed files:\n    a.c\n" + k_undo_line);
    EXPECT_EQ(repo.read("a.c"), k_clean);
    index.expect_untouched();
}

}  // namespace
}  // namespace gvf::testing
