// Writing the formatted files: each file is its old or its new content, never a torn mix; an
// edit saved during the run is never overwritten; a user's file is never taken for a temporary
// one; files left by a killed run and a lock held on the user's index stop nothing.

#include "commands/portability.hpp"
#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace gvf::testing {
namespace {

// Each file committed as its line, then staged with trailing blanks that the formatting removes.
void stage_blank_edits(TempRepo& repo, const std::vector<std::pair<std::string, std::string>>& files)
{
    for (const auto& [name, line] : files) {
        repo.write(name, line + "\n");
    }
    repo.commit_all();
    for (const auto& [name, line] : files) {
        repo.write(name, line + "  \n");
    }
    repo.git({"add", "-A"});
}

TEST(SafeWrites, AFailedWriteReplacesNoFile)
{
    TempRepo repo;
    std::string big_clean;
    std::string big_edited;
    for (int i = 0; i < 50000; ++i) {
        big_clean += "x;\r\n";
        big_edited += "x;  \r\n";
    }
    repo.write("a.c", "int a;\n");
    repo.write("b.c", big_clean);
    // b.c is stored with LF and checked out with CRLF, so its working-tree form is a third
    // larger than the formatted content the run stores first: the first write to fail is that
    // of the working-tree file.
    repo.write(".gitattributes", "b.c text eol=crlf\n");
    repo.commit_all();
    repo.write("a.c", "int a;  \nint unstaged;\n");
    repo.write("b.c", big_edited + "int unstaged;\r\n");
    UserIndexCheck index(repo);
    ToolRun run;
    run.args = {"-f"};
    // No file of the run may grow past 175 KB; b.c's formatted content is about 150 KB, or
    // 200 KB with CRLF.
    run.file_size_limit = 175 * 1024;
    run.ignored_signals = {SIGXFSZ};

    ChildResult result = repo.run_tool_with(run);

    EXPECT_EQ(result.status, 2) << result.out;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: no file was changed: cannot write b.c: File too large\n");
    EXPECT_EQ(repo.read("a.c"), "int a;  \nint unstaged;\n");
    EXPECT_EQ(repo.read("b.c"), big_edited + "int unstaged;\r\n");
    EXPECT_EQ(stray_files(repo), std::vector<std::string>{});
    index.expect_untouched();
}

// The user's editor saves a.c while the run is under way; the run stops and the save stays.
TEST(SafeWrites, AnEditSavedDuringTheRunIsNeverOverwritten)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        bool hold_formatter;  // else the run is held while it writes the new contents
    };
    const std::vector<Case> cases = {
        {"working tree, forced, saved while the formatter runs", {"-f"}, true},
        {"working tree, forced, saved while the new contents are written", {"-f"}, false},
        {"staged, forced, saved while the new contents are written", {"--staged", "-f"}, false},
        {"working tree, saved while the new contents are written", {}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        // Converted paths, so that each new content comes from a `git cat-file --filters` of its own.
        repo.write(".gitattributes", "*.c text\n");
        repo.write("a.c", "int a;\n");
        repo.write("b.c", "int b;\n");
        repo.commit_all();
        repo.write("a.c", "int a;  \n");
        repo.write("b.c", "int b;  \n");
        repo.git({"add", "-A"});
        UserIndexCheck index(repo);
        Handshake held(repo, "held");
        ToolRun run;
        run.args = row.args;
        if (row.hold_formatter) {
            held.hold_formatter(run);
        } else {
            put_fake_git_on_path(repo, run, "--filters", held.hold_action());
        }
        ChildRequest request;
        request.words = {"git-varn-format"};
        request.words.insert(request.words.end(), row.args.begin(), row.args.end());
        request.directory = repo.path();
        request.environment = repo.environment(run);
        BackgroundChild tool(request, repo.root() + "/tool.out", repo.root() + "/tool.err");
        ASSERT_TRUE(held.arrived()) << repo.read("../tool.err");

        repo.write("a.c", "int a;  \nint saved;\n");
        held.release();

        EXPECT_EQ(tool.wait(), 2);
        EXPECT_EQ(repo.read("../tool.out"), "");
        EXPECT_EQ(repo.read("../tool.err"), "error: a.c changed while it was being formatted; run again\n");
        EXPECT_EQ(repo.read("a.c"), "int a;  \nint saved;\n");
        EXPECT_EQ(repo.read("b.c"), "int b;  \n");
        EXPECT_EQ(stray_files(repo), std::vector<std::string>{});
        index.expect_untouched();
    }
}

// The hold of `held` when the working copies are stored the second time: the first stores
// them before they are formatted, the second is the last look before the renames.
std::string at_the_last_look(const TempRepo& repo, const Handshake& held)
{
    std::string first = repo.root() + "/stored-once";
    return "if [ -e '" + first + "' ]; then " + held.hold_action() + "; else : > '" + first + "'; fi";
}

// Between the last look at the working copies and their renames: a save of a file whose content
// was already hashed is caught by its identity right before its own rename, and a rename that
// fails though nothing could be seen beforehand stops the run; either way the files replaced
// before it are put back, where the system can swap two names (else the message lists them).
TEST(SafeWrites, AChangeOrAFailureAtTheRenamesPutsBackTheFilesReplaced)
{
    struct Case {
        std::string name;
        std::string while_held;  // shell commands run while the run is held after its last look
        std::string after;       // shell commands that undo them
        std::string message;
        bool needs_root;
        bool run_before = true;  // a run before has a record in the ref
    };
    const std::vector<Case> cases = {
        {"a save after the last look", "printf 'int b;  \\nint saved;\\n' > sub/b.c", "",
         "error: sub/b.c changed while it was being formatted; run again\n", false},
        {"a save after the last look, in the first run", "printf 'int b;  \\nint saved;\\n' > sub/b.c", "",
         "error: sub/b.c changed while it was being formatted; run again\n", false, false},
        {"a directory that no longer takes a rename", "chattr +i sub", "chattr -i sub",
         "error: cannot replace sub/b.c: Operation not permitted\n", true},
    };
    bool swaps = commands::system_call_forms().find("renameat2") != std::string_view::npos;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.needs_root && geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << row.name << ": needs root to make a directory immutable\n";
            continue;
        }
        TempRepo repo;
        // The record of a run before, which a run that puts everything back must leave in place.
        std::string previous;
        if (row.run_before) {
            stage_blank_edits(repo, {{"c.c", "int c;"}});
            ASSERT_EQ(repo.run_tool({}).status, 1);
            previous = repo.git({"rev-parse", "refs/varn-format/last"}).out;
        }
        stage_blank_edits(repo, {{"a.c", "int a;"}, {"sub/b.c", "int b;"}});
        ASSERT_EQ(chmod(repo.path("a.c").c_str(), 0600), 0);
        struct stat before {};
        ASSERT_EQ(lstat(repo.path("a.c").c_str(), &before), 0);
        UserIndexCheck index(repo);
        Handshake held(repo, "held");
        ToolRun run;
        put_fake_git_on_path(repo, run, "hash-object -w --stdin-paths", at_the_last_look(repo, held), FakeGitTurn::after);
        BackgroundChild tool(tool_request(repo, run), repo.root() + "/tool.out", repo.root() + "/tool.err");
        ASSERT_TRUE(held.arrived()) << repo.read("../tool.err");
        ChildRequest change;
        change.words = {"sh", "-c", row.while_held};
        change.directory = repo.path();
        change.environment = repo.environment(ToolRun{});
        ASSERT_EQ(run_child(change).status, 0);
        held.release();

        int status = tool.wait();
        if (!row.after.empty()) {
            change.words = {"sh", "-c", row.after};
            EXPECT_EQ(run_child(change).status, 0);
        }

        EXPECT_EQ(status, 2);
        EXPECT_EQ(repo.read("../tool.out"), "");
        std::string record = repo.git({"rev-parse", "-q", "--verify", "refs/varn-format/last"}, false).out;
        std::string reflog = repo.git({"reflog", "show", "--format=%H", "refs/varn-format/last"}, false).out;
        if (swaps) {
            EXPECT_EQ(repo.read("../tool.err"), row.message + (row.needs_root ? "hint: no file was changed\n" : ""));
            // The stopped run's record is taken back, and its entry in the reflog.
            EXPECT_EQ(record, previous);
            EXPECT_EQ(reflog, previous);
            EXPECT_EQ(repo.read("a.c"), "int a;  \n");
            // The very file the user had, not a copy of it.
            struct stat after {};
            ASSERT_EQ(lstat(repo.path("a.c").c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode & 07777, 0600U);
        } else {
            EXPECT_EQ(repo.read("../tool.err"), row.message +
                                                    "hint: these files were changed already: a.c\n"
                                                    "hint: git varn-format --undo puts them back\n");
            EXPECT_EQ(repo.read("a.c"), "int a;\n");
            EXPECT_NE(record, previous);
            EXPECT_EQ(reflog, record + previous);
        }
        EXPECT_EQ(repo.read("sub/b.c"), row.needs_root ? "int b;  \n" : "int b;  \nint saved;\n");
        index.expect_untouched();
        if (row.needs_root) {
            // A temporary file the run could not remove from the directory is the next run's.
            EXPECT_EQ(stray_files(repo).size(), 1U);
            ChildResult next = repo.run_tool({});
            EXPECT_EQ(next.status, 1) << next.err;
            EXPECT_EQ(repo.read("sub/b.c"), "int b;\n");
        }
        EXPECT_EQ(stray_files(repo), std::vector<std::string>{});
    }
}

// An interrupt that comes from the last look on waits until the files are replaced, and then
// until the report of them is out: the run ends by the signal, having said what it changed.
TEST(SafeWrites, AnInterruptAtTheLastLookComesAfterTheReport)
{
    TempRepo repo;
    stage_blank_edits(repo, {{"a.c", "int a;"}, {"sub/b.c", "int b;"}});
    UserIndexCheck index(repo);
    Handshake held(repo, "held");
    ToolRun run;
    put_fake_git_on_path(repo, run, "hash-object -w --stdin-paths", at_the_last_look(repo, held), FakeGitTurn::after);
    BackgroundChild tool(tool_request(repo, run), repo.root() + "/tool.out", repo.root() + "/tool.err");
    ASSERT_TRUE(held.arrived()) << repo.read("../tool.err");

    ASSERT_EQ(kill(tool.pid(), SIGTERM), 0);
    held.release();

    EXPECT_EQ(tool.wait(), -SIGTERM) << repo.read("../tool.err");
    EXPECT_EQ(repo.read("../tool.out"), "changed files:\n    a.c\n    sub/b.c\n" + k_undo_line);
    EXPECT_EQ(repo.read("a.c"), "int a;\n");
    EXPECT_EQ(repo.read("sub/b.c"), "int b;\n");
    EXPECT_EQ(stray_files(repo), std::vector<std::string>{});
    index.expect_untouched();
}

// An interrupt while the new contents are written, with files in two directories half done,
// replaces nothing and leaves no temporary file.
TEST(SafeWrites, AnInterruptWhileWritingLeavesNothingBehind)
{
    TempRepo repo;
    // a.c and sub/b.c are written through the run's one reader; z.c, converted, through a
    // `git cat-file --filters` of its own, which holds the run.
    repo.write(".gitattributes", "z.c text\n");
    for (const std::string name : {"a.c", "sub/b.c", "z.c"}) {
        repo.write(name, "int x;\n");
    }
    repo.commit_all();
    for (const std::string name : {"a.c", "sub/b.c", "z.c"}) {
        repo.write(name, "int x;  \n");
    }
    UserIndexCheck index(repo);
    Handshake held(repo, "held");
    ToolRun run;
    run.args = {"-f"};
    put_fake_git_on_path(repo, run, "--filters", held.hold_action());
    ChildRequest request;
    request.words = {"git-varn-format", "-f"};
    request.directory = repo.path();
    request.environment = repo.environment(run);
    BackgroundChild tool(request, repo.root() + "/tool.out", repo.root() + "/tool.err");
    ASSERT_TRUE(held.arrived()) << repo.read("../tool.err");
    ASSERT_EQ(stray_files(repo).size(), 3U);

    ASSERT_EQ(kill(tool.pid(), SIGTERM), 0);

    EXPECT_EQ(tool.wait(), -SIGTERM);
    for (const std::string name : {"a.c", "sub/b.c", "z.c"}) {
        EXPECT_EQ(repo.read(name), "int x;  \n") << name;
    }
    EXPECT_EQ(stray_files(repo), std::vector<std::string>{});
    index.expect_untouched();
}

// Files of the user's that look like the run's temporary files, tracked or not, survive every
// run: one that writes, one that refuses; a name too long to take the temporary file's marker is
// written too; with --force a deleted working copy is written again.
TEST(SafeWrites, LookAlikeFilesLongNamesAndDeletedWorkingCopies)
{
    TempRepo repo;
    const std::string long_name = std::string(240, 'x') + ".c";
    const std::vector<std::string> look_alikes = {".a.c.varn-format-backup", "sub/.b.c.varn-format-x0Y1z2",
                                                  ".varn-format-Ab3dEf", ".other.c.varn-format-keepme"};
    repo.write("a.c", "int a;\n");
    repo.write("sub/b.c", "int b;\n");
    repo.write(long_name, "int x;\n");
    repo.write("sub/.b.c.varn-format-x0Y1z2", "tracked");
    repo.commit_all();
    repo.write("a.c", "int a;  \n");
    repo.write("sub/b.c", "int b;  \n");
    repo.write(long_name, "int x;  \n");
    repo.git({"add", "-A"});
    // An unstaged edit on the staged line that the formatting changes: a merge conflicts.
    repo.write("a.c", "int a;  // edited\n");
    for (const std::string& name : look_alikes) {
        if (name != "sub/.b.c.varn-format-x0Y1z2") {
            repo.write(name, "the user's own");
        }
    }
    UserIndexCheck index(repo);
    auto expect_look_alikes_kept = [&] {
        for (const std::string& name : look_alikes) {
            EXPECT_EQ(repo.read(name), name == "sub/.b.c.varn-format-x0Y1z2" ? "tracked" : "the user's own") << name;
        }
    };

    ChildResult refused = repo.run_tool({"--staged", "--merge"});
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_EQ(refused.err.rfind("error: the formatting of a.c conflicts with its unstaged changes\nhint: ", 0), 0U)
        << refused.err;
    expect_look_alikes_kept();

    repo.write("a.c", "int a;  \n");
    ChildResult written = repo.run_tool({});
    EXPECT_EQ(written.status, 1) << written.err;
    EXPECT_EQ(repo.read("a.c"), "int a;\n");
    EXPECT_EQ(repo.read("sub/b.c"), "int b;\n");
    EXPECT_EQ(repo.read(long_name), "int x;\n");
    expect_look_alikes_kept();
    EXPECT_EQ(stray_files(repo).size(), look_alikes.size());
    index.expect_untouched();

    repo.write("a.c", "int a;   \n");
    repo.git({"add", "a.c"});
    std::filesystem::remove(repo.path("a.c"));
    UserIndexCheck staged_index(repo);
    ChildResult deleted = repo.run_tool({"--staged"});
    EXPECT_EQ(deleted.status, 2);
    EXPECT_NE(deleted.err.find("\nD\ta.c\n"), std::string::npos) << deleted.err;
    ChildResult forced = repo.run_tool({"--staged", "-f"});
    EXPECT_EQ(forced.status, 1) << forced.err;
    EXPECT_EQ(repo.read("a.c"), "int a;\n");
    expect_look_alikes_kept();
    staged_index.expect_untouched();
}

// A run killed with SIGKILL while it writes the new contents leaves its temporary files; the
// next run removes them, since its journal names them, and nothing else.
TEST(SafeWrites, TheNextRunRemovesWhatAKilledRunLeft)
{
    TempRepo repo;
    repo.write(".gitattributes", "z.c text\n");
    for (const std::string name : {"a.c", "sub/b.c", "z.c"}) {
        repo.write(name, "int x;\n");
    }
    repo.commit_all();
    for (const std::string name : {"a.c", "sub/b.c", "z.c"}) {
        repo.write(name, "int x;  \n");
    }
    repo.write("sub/.b.c.varn-format-backup", "the user's own");
    UserIndexCheck index(repo);
    Handshake held(repo, "held");
    ToolRun run;
    put_fake_git_on_path(repo, run, "--filters", held.hold_action());
    {
        BackgroundChild tool(tool_request(repo, run, {"-f"}), repo.root() + "/tool.out", repo.root() + "/tool.err");
        ASSERT_TRUE(held.arrived()) << repo.read("../tool.err");
        ASSERT_EQ(kill(tool.pid(), SIGKILL), 0);
        EXPECT_EQ(tool.wait(), -SIGKILL);
    }
    held.release();
    ASSERT_EQ(stray_files(repo).size(), 4U);

    ChildResult next = repo.run_tool({"-f"});

    EXPECT_EQ(next.status, 1) << next.err;
    for (const std::string name : {"a.c", "sub/b.c", "z.c"}) {
        EXPECT_EQ(repo.read(name), "int x;\n") << name;
    }
    EXPECT_EQ(stray_files(repo), std::vector<std::string>{repo.path("sub/.b.c.varn-format-backup")});
    index.expect_untouched();
}

// A target that no rename could replace, immutable or mounted over its name, is found before
// any file is replaced; a build that cannot look (forced POSIX forms) says honestly what the
// failed rename left.
TEST(SafeWrites, TargetsARenameCannotReplaceAreRefusedFirst)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to make a file immutable or mount one";
    }
    struct Case {
        std::string name;
        std::vector<std::string> words;  // run in the top level; ends by running the tool
        std::string reason;
        std::string form;          // of the system call that finds it
        std::string rename_error;  // what a rename says where the build cannot look
    };
    const std::vector<Case> cases = {
        {"immutable", {"sh", "-c", "chattr +i b.c && git-varn-format; status=$?; chattr -i b.c; exit $status"},
         "it is immutable or append-only", " fsflags ", "Operation not permitted"},
        {"append-only", {"sh", "-c", "chattr +a b.c && git-varn-format; status=$?; chattr -a b.c; exit $status"},
         "it is immutable or append-only", " fsflags ", "Operation not permitted"},
        {"a mount point",
         {"unshare", "-m", "sh", "-c", "mount --make-rprivate / && mount --bind ../other.c b.c && exec git-varn-format"},
         "it is a mount point", " statx", "Device or resource busy"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        stage_blank_edits(repo, {{"a.c", "int a;"}, {"b.c", "int b;"}});
        repo.write("../other.c", "int b;  \n");
        UserIndexCheck index(repo);
        ChildRequest request;
        request.words = row.words;
        request.directory = repo.path();
        request.environment = repo.environment(ToolRun{});
        bool looks = commands::system_call_forms().find(row.form) != std::string_view::npos;

        ChildResult result = run_child(request);

        EXPECT_EQ(result.status, 2) << result.out;
        if (looks) {
            EXPECT_EQ(result.err, "error: cannot replace b.c: " + row.reason + "\nhint: no file was changed\n");
            EXPECT_EQ(repo.read("a.c"), "int a;  \n");
        } else {
            EXPECT_EQ(result.err, "error: cannot replace b.c: " + row.rename_error +
                                      "\nhint: these files were changed already: a.c\n"
                                      "hint: git varn-format --undo puts them back\n");
            EXPECT_EQ(repo.read("a.c"), "int a;\n");
            // As the hint says: b.c, never replaced, is as it was.
            ChildResult undone = repo.run_tool({"--undo"});
            EXPECT_EQ(undone.status, 1) << undone.err;
            EXPECT_EQ(repo.read("a.c"), "int a;  \n");
        }
        EXPECT_EQ(repo.read("b.c"), "int b;  \n");
        EXPECT_EQ(stray_files(repo), std::vector<std::string>{});
        index.expect_untouched();
    }
}

// With --force a working copy that became a directory is still not replaced: the directory and
// what it holds stay where they are.
TEST(SafeWrites, ADirectoryInAFilesPlaceIsNeverReplaced)
{
    TempRepo repo;
    stage_blank_edits(repo, {{"a.c", "int a;"}, {"b.c", "int b;"}});
    std::filesystem::remove(repo.path("b.c"));
    repo.write("b.c/inside.txt", "the user's own");
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({"--staged", "-f"});

    EXPECT_EQ(result.status, 2) << result.out;
    EXPECT_EQ(result.err, "error: cannot replace b.c: it is not a file\nhint: no file was changed\n");
    EXPECT_EQ(repo.read("a.c"), "int a;  \n");
    EXPECT_EQ(repo.read("b.c/inside.txt"), "the user's own");
    EXPECT_EQ(stray_files(repo), std::vector<std::string>{});
    index.expect_untouched();
}

TEST(SafeWrites, FilesOfAKilledRunStopNothing)
{
    TempRepo repo;
    repo.write("a.c", "int a;\n");
    repo.commit_all();
    repo.write("a.c", "int a;  \n");
    repo.git({"add", "a.c"});
    repo.write(k_temporary_index, "left by a run killed with SIGKILL");
    repo.write(k_temporary_index + ".lock", "");
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(repo.read("a.c"), "int a;\n");
    index.expect_untouched();
}

// No command of a run takes the user's index lock, so a Git command holding it stops nothing.
TEST(SafeWrites, ALockHeldOnTheUsersIndexStopsNothing)
{
    TempRepo repo;
    repo.write("a.c", "int a;\n");
    repo.commit_all();
    repo.write("a.c", "int a;  \n");
    repo.git({"add", "a.c"});
    repo.write(".git/index.lock", "held by another Git command");
    UserIndexCheck index(repo);

    ChildResult diffstat = repo.run_tool({"--diffstat"});
    EXPECT_EQ(diffstat.status, 1) << diffstat.err;
    EXPECT_EQ(repo.run_tool({"--diff"}).status, 1);
    EXPECT_EQ(repo.run_tool({"--staged", "--diff"}).status, 1);
    ChildResult applied = repo.run_tool({});
    EXPECT_EQ(applied.status, 1) << applied.err;
    EXPECT_EQ(applied.err, "");

    EXPECT_EQ(repo.read("a.c"), "int a;\n");
    EXPECT_EQ(repo.read(".git/index.lock"), "held by another Git command");
    index.expect_untouched();
}

// A failed write to standard output is the run's failure; a reader that has gone away ends the
// run quietly, as Git does.
TEST(StandardOutput, AFailedWriteIsAFailure)
{
    struct Case {
        std::string name;
        std::string command;
        int status;
        std::string err;
    };
    const std::string full = "error: cannot write to standard output: No space left on device\n";
    const std::vector<Case> cases = {
        {"diffstat", "git varn-format --diffstat >/dev/full", 2, full},
        {"diff", "git varn-format --diff >/dev/full", 2, full},
        {"the tool's own lines", "git varn-format --diff --extensions=h >/dev/full", 2, full},
        {"a reader that stops reading", "git varn-format --diff | true", 141, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        std::string clean;
        std::string edited;
        // A diff larger than a pipe holds, so that a reader that stops is noticed for sure.
        for (int i = 0; i < 5000; ++i) {
            clean += "int v" + std::to_string(i) + ";\n";
            edited += "int v" + std::to_string(i) + ";   \n";
        }
        repo.write("a.c", clean);
        repo.commit_all();
        repo.write("a.c", edited);
        ChildRequest request;
        request.words = {"bash", "-c", "set -o pipefail; " + row.command + " 2>../err"};
        request.directory = repo.path();
        request.environment = repo.environment(ToolRun{});

        ChildResult result = run_child(request);

        EXPECT_EQ(result.status, row.status) << repo.read("../err");
        EXPECT_EQ(repo.read("../err"), row.err);
        EXPECT_EQ(repo.read("a.c"), edited);
    }
}

}  // namespace
}  // namespace gvf::testing
