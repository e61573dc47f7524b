// The formatted trees end to end: which content each mode formats, the formatter's words, the
// user's index (and a user's own GIT_INDEX_FILE) left alone, no temporary index left behind,
// fatal stops with their messages, file modes, unchanged formatting, the two-commit trees, and
// a second run refused while one is formatting.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace gvf::testing {
namespace {

using Lines = std::vector<std::string>;

const std::string k_clean = numbered(20);

// Puts all the names into a single commit, so HEAD is the clean state and later edits show up as
// changed lines of existing files. HEAD~1 exists only after a test makes a further commit.
void commit_clean_files(TempRepo& repo, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        repo.write(name, k_clean);
    }
    repo.commit_all();
}

// The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits. The
// check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value;
// status starts zeroed, so a failed stat does not return an uninitialised mode.
mode_t permission_bits(const TempRepo& repo, const std::string& name)
{
    struct stat status {};
    EXPECT_EQ(stat(repo.path(name).c_str(), &status), 0) << name;
    return status.st_mode & 07777;
}

TEST(FormattedTrees, EachModeFormatsItsOwnContent)
{
    // Line 1 is badly formatted in the index only, line 2 in the working tree only.
    struct Case {
        std::string name;
        std::vector<std::string> args;
        Lines calls;
        Lines changes;
    };
    const std::vector<Case> cases = {
        {"working tree", {"--diff"}, {"--lines=2:2 --assume-filename=a.c"}, {"-\tint v2;", "+    int v2;"}},
        {"staged", {"--diff", "--staged"}, {"--lines=1:1 --assume-filename=a.c"}, {"-int v1;  ", "+int v1;"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        commit_clean_files(repo, {"a.c"});
        repo.write("a.c", numbered(20, {{1, "int v1;  "}}));
        repo.git({"add", "a.c"});
        repo.write("a.c", numbered(20, {{2, "\tint v2;"}}));
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(row.args);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(diff_changes(result.out), row.changes) << result.out;
        // Comparing the logged calls shows which content was read as well as how often: one call
        // for each mode, with the range of that mode's own edit. The diff alone would not reveal
        // an extra call whose result was thrown away.
        EXPECT_EQ(formatting_calls(repo), row.calls);
        EXPECT_EQ(repo.read("a.c"), numbered(20, {{2, "\tint v2;"}}));
        index.expect_untouched();
    }
}

TEST(FormattedTrees, FormatterWordsFollowTheRangesStyleAndMode)
{
    struct Case {
        std::string name;
        std::function<void(TempRepo&)> change;
        ToolRun run;
        Lines calls;
        // Left empty in the rows that only show a diff; the checks on the output and the file's
        // content are then skipped, and the formatter's words are what the row tests.
        std::string formatted_name;  // when applying: the file and its content afterwards
        std::string formatted_content;
    };
    auto edit_a = [](TempRepo& repo) {
        repo.write("a.c", numbered(20, {{2, "int v2; "}, {15, "\tint v15;"}, {16, "int x;"}, {17, "int y; "}}));
    };
    auto stage_a = [&](TempRepo& repo) {
        edit_a(repo);
        repo.git({"add", "a.c"});
    };
    auto run_with = [](std::vector<std::string> args, std::string subdirectory = "") {
        ToolRun run;
        run.args = std::move(args);
        run.subdirectory = std::move(subdirectory);
        return run;
    };
    const std::string a_formatted = numbered(20, {{15, "    int v15;"}, {16, "int x;"}, {17, "int y;"}});
    const std::vector<Case> cases = {
        {"two hunks in the working tree, one word each in diff order", edit_a, run_with({"--diff"}),
         {"--lines=2:2 --lines=15:17 --assume-filename=a.c"}, "", ""},
        {"a style", edit_a, run_with({"--diff", "--style=file"}), {"--style=file --lines=2:2 --lines=15:17 --assume-filename=a.c"}, "",
         ""},
        {"an empty style gives no style word", edit_a, run_with({"--diff", "--style="}),
         {"--lines=2:2 --lines=15:17 --assume-filename=a.c"}, "", ""},
        {"staged: the name as the assumed file name", stage_a, run_with({"--diff", "--staged"}),
         {"--lines=2:2 --lines=15:17 --assume-filename=a.c"}, "", ""},
        {"two commits: the name as the assumed file name",
         [&](TempRepo& repo) {
             // The only row in which two files change. It passes --jobs=1 because the logged calls
             // are compared as an ordered list, and a.c must come before sub/b.c.
             repo.write("sub/b.c", numbered(20, {{3, "int v3;  "}}));
             stage_a(repo);
             repo.commit_all();
         },
         run_with({"--diff", "--jobs=1", "HEAD~1", "HEAD"}),
         {"--lines=2:2 --lines=15:17 --assume-filename=a.c", "--lines=3:3 --assume-filename=sub/b.c"}, "", ""},
        {"started in a subdirectory: names stay relative to the top level",
         [](TempRepo& repo) {
             repo.write("sub/b.c", numbered(20, {{3, "int v3;  "}}));
             repo.git({"add", "sub/b.c"});
         },
         run_with({}, "sub"), {"--lines=3:3 --assume-filename=sub/b.c"}, "sub/b.c", numbered(20)},
        {"a name beginning with a dash in the working tree",
         [](TempRepo& repo) {
             repo.write("-x.c", numbered(20, {{4, "\tint v4;"}}));
             // Without the "--", git add would take -x.c for options instead of a path. The tool
             // has to handle the same name itself when it reads, formats and writes the file.
             repo.git({"add", "--", "-x.c"});
         },
         run_with({}), {"--lines=4:4 --assume-filename=-x.c"}, "-x.c", numbered(20, {{4, "    int v4;"}})},
        {"a name beginning with a dash, staged",
         [](TempRepo& repo) {
             repo.write("-x.c", numbered(20, {{4, "\tint v4;"}}));
             repo.git({"add", "--", "-x.c"});
         },
         run_with({"--staged"}), {"--lines=4:4 --assume-filename=-x.c"}, "-x.c", numbered(20, {{4, "    int v4;"}})},
        {"applying a two-hunk change", stage_a, run_with({}), {"--lines=2:2 --lines=15:17 --assume-filename=a.c"}, "a.c", a_formatted},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        commit_clean_files(repo, {"a.c", "sub/b.c", "-x.c"});
        row.change(repo);
        // Created after row.change, since the setup stages files itself; only what the tool does
        // to the index from here on may count.
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool_with(row.run);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(formatting_calls(repo), row.calls);
        if (!row.formatted_name.empty()) {
            EXPECT_EQ(result.out, "changed files:\n    " + row.formatted_name + "\n" + k_undo_line);
            EXPECT_EQ(repo.read(row.formatted_name), row.formatted_content);
        }
        index.expect_untouched();
    }
}

TEST(FormattedTrees, UsersOwnIndexFileIsReadAndLeftAsItWas)
{
    TempRepo repo;
    commit_clean_files(repo, {"a.c"});
    const std::string line_2_edit = numbered(20, {{2, "int v2;  "}});
    const std::string full_edit = numbered(20, {{2, "int v2;  "}, {15, "\tint v15;"}});
    // The default index holds the whole edit; the user's own index only its first line.
    repo.write("a.c", full_edit);
    repo.git({"add", "a.c"});
    const std::map<std::string, std::string> own = {{"GIT_INDEX_FILE", repo.root() + "/own-index"}};
    git_with_env(repo, own, {"read-tree", "HEAD"});
    repo.write("a.c", line_2_edit);
    git_with_env(repo, own, {"add", "a.c"});
    repo.write("a.c", full_edit);
    UserIndexCheck default_index(repo);
    UserIndexCheck own_index(repo, "../own-index");
    ToolRun run;
    run.env = own;

    run.args = {"--staged", "--diff"};
    ChildResult staged = repo.run_tool_with(run);
    EXPECT_EQ(staged.status, 1) << staged.err;
    EXPECT_EQ(diff_changes(staged.out), (Lines{"-int v2;  ", "+int v2;"})) << staged.out;
    default_index.expect_untouched();
    own_index.expect_untouched();

    // The unstaged-changes check comes after the trees are built and must see the user's index again.
    run.args = {};
    ChildResult refused = repo.run_tool_with(run);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "The following files would be modified but have unstaged changes:\nM\ta.c\n"
                           "Please commit, stage, or stash them first.\n"
                           "hint: or run again with --merge to merge the formatting into their unstaged changes\n");
    EXPECT_EQ(repo.read("a.c"), full_edit);
    default_index.expect_untouched();
    own_index.expect_untouched();

    git_with_env(repo, own, {"add", "a.c"});
    // The add just above changed the own index on purpose, so the earlier own_index check no
    // longer describes the expected state and a new one is taken. The default index was not
    // touched, and its first check stays valid.
    UserIndexCheck own_index_staged(repo, "../own-index");
    ChildResult applied = repo.run_tool_with(run);
    EXPECT_EQ(applied.status, 1) << applied.err;
    EXPECT_EQ(applied.out, "changed files:\n    a.c\n" + k_undo_line);
    EXPECT_EQ(repo.read("a.c"), numbered(20, {{15, "    int v15;"}}));
    default_index.expect_untouched();
    own_index_staged.expect_untouched();
}

TEST(FormattedTrees, StaleTemporaryIndexIsReplacedAndRemoved)
{
    TempRepo repo;
    commit_clean_files(repo, {"a.c"});
    repo.write("a.c", numbered(20, {{2, "int v2;  "}}));
    repo.git({"add", "a.c"});
    // This text is not a Git index, and Git rejects a file without the index signature. A run that
    // took the leftover for its own index could therefore not end normally as expected below.
    repo.write(k_temporary_index, "left behind by a killed run");
    // The scratch directory of a killed run, holding a file the run would write next.
    repo.write(k_scratch_directory + "/0", "left behind by a killed run");
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "changed files:\n    a.c\n" + k_undo_line);
    EXPECT_EQ(repo.read("a.c"), k_clean);
    index.expect_untouched();
    expect_no_scratch_directory(repo);
}

TEST(FormattedTrees, FailuresStopWithTheirMessageAndLeaveNothingBehind)
{
    struct Case {
        std::string name;
        std::function<void(TempRepo&)> change;
        std::vector<std::string> args;
        bool with_formatter;
        std::string child_says;  // the failing child's own message, shown first
        std::string error_line;  // the tool's last lines
    };
    // The returned lambda runs long after stage has returned, when its reference parameters may be
    // gone. Capturing with [=] copies both strings into it; capturing by reference would leave it
    // dangling.
    auto stage = [](const std::string& name, const std::string& content) {
        return [=](TempRepo& repo) {
            repo.write(name, content);
            repo.git({"add", "--", name});
        };
    };
    // The two texts separate the causes: bad formats without trouble, so its rows fail through the
    // style or the missing program, while the marker in failing makes the formatter itself refuse
    // the content, whether it comes from the working tree, the index or a commit.
    const std::string bad = numbered(20, {{2, "int v2;  "}});
    const std::string failing = numbered(20, {{2, "int FORMAT-FAIL;"}});
    const std::vector<Case> cases = {
        {"the formatter rejects its style", stage("a.c", bad), {"--style=fail"}, true,
         "varn-format: invalid style: fail\n", "error: `varn-format --style=fail --lines=2:2 --assume-filename=a.c` failed\n"},
        {"the formatter fails on the working-tree content", stage("a.c", failing), {}, true,
         "varn-format: cannot format a.c\n", "error: `varn-format --lines=2:2 --assume-filename=a.c` failed\n"},
        {"the formatter fails on the staged content", stage("a.c", failing), {"--staged"}, true,
         "varn-format: cannot format a.c\n", "error: `varn-format --lines=2:2 --assume-filename=a.c` failed\n"},
        {"the formatter fails on a commit's content",
         [&](TempRepo& repo) {
             repo.write("a.c", failing);
             repo.commit_all();
         },
         {"--diff", "HEAD~1", "HEAD"}, true, "varn-format: cannot format a.c\n",
         "error: `varn-format --lines=2:2 --assume-filename=a.c` failed\n"},
        {"no formatter on the search path", stage("a.c", bad), {}, false, "",
         "error: cannot find executable \"varn-format\"\n"
         "hint: install varn-format on your PATH, or name the program with --binary or varnFormat.binary\n"},
        // A staged file entry whose object is a commit: the diff shows the commit's text, but
        // the content reader refuses it as no blob, while the formatter and the hash would
        // succeed on an empty input. (HEAD_ID stands for the commit's id.)
        {"the content reader fails",
         [](TempRepo& repo) {
             std::string head = repo.git({"rev-parse", "HEAD"}).out;
             // rev-parse ends its output with a newline, which would break the --cacheinfo word.
             // The first 40 characters are the whole id in a SHA-1 repository.
             head.resize(40);
             repo.git({"update-index", "--add", "--cacheinfo", "100644," + head + ",sub.c"});
         },
         {"--staged"}, true, "", "error: cannot read the content of sub.c: object HEAD_ID is a commit, not a blob\n"},
    };
    for (const Case& row : cases) {
        // Each failure is tried one file at a time and with up to three jobs, each time in a new
        // repository, because stopping while other work is still going on must give the same
        // message and leave the same files.
        for (std::string jobs : {"--jobs=1", "--jobs=3"}) {
            SCOPED_TRACE(row.name + " with " + jobs);
            TempRepo repo;
            commit_clean_files(repo, {"a.c", "z.c"});
            row.change(repo);
            // A later file formats cleanly, so that more than one pipeline can be running.
            repo.write("z.c", numbered(20, {{5, "\tint v5;"}}));
            // The row that names two commits made its second commit before this, so z.c is only
            // staged there and stays out of that comparison. In the other rows z.c is part of the
            // change.
            repo.git({"add", "z.c"});
            const std::string a_before = repo.read("a.c");
            UserIndexCheck index(repo);
            ToolRun run;
            run.args = row.args;
            run.args.push_back(jobs);
            run.with_formatter = row.with_formatter;

            std::string error_line = row.error_line;
            // The commit id differs from one repository to the next, so the table holds a
            // placeholder that is replaced here, 7 being the length of "HEAD_ID". The row that
            // uses it makes no commit, so HEAD still names the object it staged.
            if (std::size_t id = error_line.find("HEAD_ID"); id != std::string::npos) {
                std::string head = repo.git({"rev-parse", "HEAD"}).out;
                error_line.replace(id, 7, head.substr(0, head.find('\n')));
            }

            ChildResult result = repo.run_tool_with(run);

            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.out, "");
            // Guards the subtraction in the next check: with a shorter err the unsigned difference
            // would wrap to a huge position, and substr would throw instead of reporting what the
            // tool printed.
            ASSERT_GE(result.err.size(), error_line.size()) << result.err;
            EXPECT_EQ(result.err.substr(result.err.size() - error_line.size()), error_line) << result.err;
            // rfind with position 0 can match only at the start, so this tests a prefix. An empty
            // child_says matches any output, which leaves the error line as the one text such a
            // row requires.
            EXPECT_EQ(result.err.rfind(row.child_says, 0), 0U) << result.err;
            EXPECT_EQ(repo.read("a.c"), a_before);
            index.expect_untouched();
        }
    }
}

// The counterpart of the failing style: text on the formatter's standard error is passed through
// word for word, but with a successful exit it neither stops the run nor changes its status, and
// the file is still formatted.
TEST(FormattedTrees, FormatterWarningIsShownAndTheRunGoesOn)
{
    TempRepo repo;
    commit_clean_files(repo, {"a.c"});
    repo.write("a.c", numbered(20, {{2, "int v2;  "}}));
    repo.git({"add", "a.c"});
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({"--style=warn"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "varn-format: warning: style \"warn\" is deprecated\n");
    EXPECT_EQ(result.out, "changed files:\n    a.c\n" + k_undo_line);
    EXPECT_EQ(repo.read("a.c"), k_clean);
    index.expect_untouched();
}

TEST(FormattedTrees, FileModesCarryIntoTheFormattedTree)
{
    struct Case {
        std::string name;
        mode_t committed;  // permission bits when committed
        mode_t edited;     // permission bits of the edited working-tree file
        std::vector<std::string> args;
        // The mode as git ls-tree prints it. For regular files Git records only whether the file
        // is executable, so 0755 becomes 100755, while both 0644 and 0664 become 100644.
        std::string tree_mode;
        bool applies;
        // Rows that leave this out get true from the initializer, so only the last three need to
        // name it.
        bool modes_trusted = true;  // core.fileMode, set to false after the commit
    };
    const std::vector<Case> cases = {
        {"executable, working tree", 0755, 0755, {"-v"}, "100755", true},
        {"executable, staged", 0755, 0755, {"-v", "--staged"}, "100755", true},
        {"executable, two commits", 0755, 0755, {"-v", "--diff", "HEAD~1", "HEAD"}, "100755", false},
        {"group-writable, working tree", 0644, 0664, {"-v"}, "100644", true},
        // Where file modes are not trusted, the index keeps the mode, as Git itself does.
        {"executable entry, modes not trusted", 0755, 0755, {"-v"}, "100755", true, false},
        {"executable entry, modes not trusted, not executable on disk", 0755, 0644, {"-v"}, "100755", true, false},
        {"plain entry, modes not trusted, executable on disk", 0644, 0755, {"-v"}, "100644", true, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        repo.write("a.c", k_clean);
        ASSERT_EQ(chmod(repo.path("a.c").c_str(), row.committed), 0);
        repo.commit_all();
        if (!row.modes_trusted) {
            // Set only after the first commit, so that commit still records the mode found on
            // disk. From here git add keeps the mode of the entry: a file committed as 0755 and
            // edited to 0644 stays 100755 in the index.
            repo.git({"config", "core.fileMode", "false"});
        }
        repo.write("a.c", numbered(20, {{2, "\tint v2;"}}));
        ASSERT_EQ(chmod(repo.path("a.c").c_str(), row.edited), 0);
        repo.git({"add", "a.c"});
        // The row that compares HEAD~1 with HEAD needs the edit in a second commit; for the others
        // it stays staged and the run writes the formatted file.
        if (!row.applies) {
            repo.commit_all();
        }
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(row.args);

        EXPECT_EQ(result.status, 1) << result.err;
        // Beside a diff the verbose lines go to standard error.
        std::string new_tree = verbose_value(result.out + result.err, "new tree");
        ASSERT_FALSE(new_tree.empty()) << result.out;
        std::string entry = repo.git({"ls-tree", new_tree, "a.c"}).out;
        EXPECT_EQ(entry.substr(0, entry.find(' ')), row.tree_mode) << entry;
        std::string old_tree = verbose_value(result.out + result.err, "old tree");
        // With two commits the old side is the commit named on the command line, not a tree the
        // tool built, so there is nothing of the tool's to check. The test for empty comes first
        // because back() on an empty vector is undefined.
        if (!row.args.empty() && row.args.back() != "HEAD") {
            // The formatting changes the content alone, never the mode.
            entry = repo.git({"ls-tree", old_tree, "a.c"}).out;
            EXPECT_EQ(entry.substr(0, entry.find(' ')), row.tree_mode) << entry;
        }
        if (row.applies) {
            EXPECT_EQ(repo.read("a.c"), numbered(20, {{2, "    int v2;"}}));
            // Where modes are not trusted, the bits on disk must survive the rewrite even if they
            // disagree with the tree: the 0644 file with a 100755 entry stays 0644. Where they are
            // trusted, an executable must still be executable after it is written.
            if (!row.modes_trusted) {
                EXPECT_EQ(permission_bits(repo, "a.c"), row.edited);
            } else if (row.tree_mode == "100755") {
                EXPECT_EQ(permission_bits(repo, "a.c"), 0755U);
            }
            // M is expected because the file is now formatted while the index still holds the
            // unformatted edit. diff-files reads the index without refreshing it, so it does not
            // disturb the index check that follows.
            EXPECT_EQ(repo.git({"diff-files", "--name-status"}).out, "M\ta.c\n");
        }
        index.expect_untouched();
    }
}

TEST(FormattedTrees, UnchangedFormattingEndsTheRunWithStatusZero)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        bool verbose;
    };
    const std::vector<Case> cases = {
        {"working tree", {}, false},
        {"staged", {"--staged"}, false},
        {"working tree, verbose", {"-v"}, true},
        {"staged, verbose", {"-v", "--staged"}, true},
    };
    std::vector<std::string> old_trees;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        commit_clean_files(repo, {"a.c"});
        const std::string edited = numbered(20, {{2, "int w;"}});
        repo.write("a.c", edited);
        repo.git({"add", "a.c"});
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(row.args);

        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(formatting_calls(repo).size(), 1U);
        if (!row.verbose) {
            EXPECT_EQ(result.out, "varn-format did not modify any files\n");
        } else {
            Lines lines = split_lines(result.out);
            // Protects lines.end() - 3 below, which would be undefined on a shorter output.
            ASSERT_GE(lines.size(), 3U) << result.out;
            std::string tree = verbose_value(result.out, "old tree");
            EXPECT_EQ(Lines(lines.end() - 3, lines.end()),
                      (Lines{"old tree: " + tree, "new tree: " + tree, "varn-format did not modify any files"}));
            // If the value were empty, the expected lines would be built with an empty tree too
            // and could match output that names no tree at all.
            EXPECT_FALSE(tree.empty());
            old_trees.push_back(tree);
        }
        EXPECT_EQ(repo.read("a.c"), edited);
        index.expect_untouched();
    }
    // Fully staged files give the same tree from the working tree as from the index.
    ASSERT_EQ(old_trees.size(), 2U);
    // The two ids come from different repositories, yet they can be compared: a tree id depends
    // only on the names, modes and contents in it, not on times or authors as a commit id does.
    EXPECT_EQ(old_trees[0], old_trees[1]);
}

// The trees are made from their entries without an index; they are the trees Git itself writes
// for those entries, however the names nest and sort ("a-b.c" and "a.b/" before "a/", a space, an
// executable, a file formatted and one the formatter leaves alone).
TEST(FormattedTrees, TreesAreTheOnesGitWritesForTheirEntries)
{
    // Git sorts a directory as if its name ended in a slash, and the bytes run "-" (2d), "." (2e),
    // "/" (2f). So a-b.c, a.b/, a.c and a/ is the right order, while sorting by the bare name
    // would put a first and give a different tree.
    const std::vector<std::string> names = {"z/y/x/w.c", "a.c", "a/b/c.c", "a-b.c", "a/b.c", "a.b/c.c",
                                            "dir with space/e.c", "run.c"};
    TempRepo repo;
    for (const std::string& name : names) {
        repo.write(name, k_clean);
    }
    ASSERT_EQ(chmod(repo.path("run.c").c_str(), 0755), 0);
    repo.commit_all();
    for (const std::string& name : names) {
        // Every committed file gets an edit, so the whole index is the set of entries to compare.
        // Only a/b.c is edited into well-formatted text, which makes its blob the one that must be
        // the same in both trees.
        repo.write(name, name == "a/b.c" ? numbered(20, {{2, "int w;"}}) : numbered(20, {{2, "int v2;  "}}));
    }
    repo.git({"add", "-A"});
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({"-v", "--staged", "--diff"});

    EXPECT_EQ(result.status, 1) << result.err;
    // The same entries written by Git from an index of their own.
    std::map<std::string, std::string> own_index = {{"GIT_INDEX_FILE", repo.root() + "/own-index"}};
    std::string staged = repo.git({"ls-files", "--stage"}).out;
    // The output of ls-files --stage is a form that --index-info accepts, so Git rebuilds the same
    // entries in a separate index file. Working there keeps the write out of the index that is
    // checked at the end.
    git_with_env(repo, own_index, {"update-index", "--index-info"}, staged);
    std::string expected_old = git_with_env(repo, own_index, {"write-tree"}).out;
    EXPECT_EQ(verbose_value(result.err, "old tree") + "\n", expected_old);
    std::string formatted;
    for (const std::string& line : split_lines(repo.git({"ls-tree", "-r", verbose_value(result.err, "new tree")}).out)) {
        // Turns "100644 blob id, tab, name" into "100644 name". The name is taken from after the
        // tab, not after a space, because "dir with space/e.c" holds spaces itself.
        formatted += line.substr(0, line.find(' ')) + " " + line.substr(line.find('\t') + 1) + "\n";
    }
    EXPECT_EQ(formatted, "100644 a-b.c\n100644 a.b/c.c\n100644 a.c\n100644 a/b.c\n100644 a/b/c.c\n"
                         "100644 dir with space/e.c\n100755 run.c\n100644 z/y/x/w.c\n");
    std::string unformatted = repo.git({"rev-parse", verbose_value(result.err, "old tree") + ":a/b.c"}).out;
    EXPECT_EQ(repo.git({"rev-parse", verbose_value(result.err, "new tree") + ":a/b.c"}).out, unformatted);
    index.expect_untouched();
}

TEST(FormattedTrees, TwoCommitTreeHoldsOnlyCandidatesAndTheDiffOnlyChangedFiles)
{
    TempRepo repo;
    commit_clean_files(repo, {"a.c", "c.c", "keep.c", "sub/b.c", "notes.txt"});
    repo.write("a.c", numbered(20, {{2, "int v2;  "}}));
    // Changed but already well formatted: c.c has to be passed to the formatter and appear in the
    // new tree, yet be absent from the diff. notes.txt is changed too but is no candidate, and
    // keep.c is not changed, so neither may reach the tree.
    repo.write("c.c", numbered(20, {{4, "int w;"}}));
    repo.write("sub/b.c", numbered(20, {{3, "\tint v3;"}}));
    repo.write("notes.txt", "notes  \n");
    repo.commit_all();
    // The working tree and the index differ from the second commit; only its content counts.
    repo.write("a.c", numbered(20, {{2, "\tint other;"}}));
    repo.git({"add", "a.c"});
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({"-v", "--diff", "--jobs=1", "HEAD~1", "HEAD"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(verbose_value(result.err, "old tree"), "HEAD");
    std::string new_tree = verbose_value(result.err, "new tree");
    ASSERT_FALSE(new_tree.empty()) << result.err;
    EXPECT_EQ(repo.git({"ls-tree", "-r", "--name-only", new_tree}).out, "a.c\nc.c\nsub/b.c\n");
    EXPECT_EQ(formatting_calls(repo), (Lines{"--lines=2:2 --assume-filename=a.c", "--lines=4:4 --assume-filename=c.c",
                                             "--lines=3:3 --assume-filename=sub/b.c"}));
    Lines file_headers;
    for (const std::string& line : split_lines(result.out)) {
        if (line.rfind("diff --git ", 0) == 0) {
            file_headers.push_back(line);
        }
    }
    // The new tree lacks keep.c and notes.txt, which the second commit has, so a plain diff
    // between the two would show them as deleted. The exact list of headers rules that out, along
    // with an empty entry for c.c.
    EXPECT_EQ(file_headers, (Lines{"diff --git a/a.c b/a.c", "diff --git a/sub/b.c b/sub/b.c"}));
    EXPECT_EQ(diff_changes(result.out), (Lines{"-int v2;  ", "+int v2;", "-\tint v3;", "+    int v3;"}));
    EXPECT_EQ(repo.read("a.c"), numbered(20, {{2, "\tint other;"}}));
    index.expect_untouched();
}

TEST(FormattedTrees, SecondRunIsRefusedWhileTheFirstFormats)
{
    TempRepo repo;
    const std::vector<std::string> names = {"a.c", "b.c", "c.c"};
    commit_clean_files(repo, names);
    for (const std::string& name : names) {
        repo.write(name, numbered(20, {{2, "int v2;  "}}));
    }
    repo.git({"add", "-A"});
    UserIndexCheck index(repo);
    Handshake formatter(repo, "formatter");
    ToolRun held;
    // Has to come before environment(held) below, which builds the child's environment from this
    // run; otherwise the formatter would not be held and the first run could end before the second
    // starts.
    formatter.hold_formatter(held);
    ChildRequest request;
    request.words = {"git", "varn-format", "--style=house", "--jobs=1"};
    request.directory = repo.path();
    request.environment = repo.environment(held);
    BackgroundChild first(request, repo.root() + "/first.out", repo.root() + "/first.err");
    ASSERT_TRUE(formatter.arrived()) << "the first run never reached the formatter: " << repo.read("../first.err");

    // Started only once the first run is known to be inside the formatter, so the overlap does not
    // depend on timing. This run would write files too, and so it is refused at once instead of
    // waiting.
    ChildResult second = repo.run_tool({"--staged"});
    // The first run cannot end until its formatter is let go, so this must precede wait_for, which
    // would otherwise use up its 60 seconds.
    formatter.release();

    std::optional<int> first_status = first.wait_for(std::chrono::seconds(60), repo.path());
    ASSERT_TRUE(first_status.has_value()) << "the first run did not end";
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "error: another git-varn-format is running in this repository\n");
    EXPECT_EQ(*first_status, 1) << repo.read("../first.err");
    EXPECT_EQ(repo.read("../first.out"), "changed files:\n    a.c\n    b.c\n    c.c\n" + k_undo_line);
    EXPECT_EQ(repo.read("../first.err"), "");
    // The style serves as a mark: the second run was started without it, so any formatter call of
    // its own would add a line lacking --style=house. With --jobs=1 the three calls come in the
    // order of the names.
    EXPECT_EQ(formatting_calls(repo), (Lines{"--style=house --lines=2:2 --assume-filename=a.c", "--style=house --lines=2:2 --assume-filename=b.c",
                                             "--style=house --lines=2:2 --assume-filename=c.c"}));
    for (const std::string& name : names) {
        EXPECT_EQ(repo.read(name), k_clean) << name;
    }
    index.expect_untouched();
}

}  // namespace
}  // namespace gvf::testing
