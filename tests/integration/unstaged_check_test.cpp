// The unstaged-changes check judges by content, not by the index's stat data; files outside the
// sparse checkout are never written.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace gvf::testing {
namespace {

// Each case leaves a.c with exactly its staged content but with stat data that no longer matches
// the index. A check that trusted the stat data would refuse the run; this one has to write the
// file without -f or --merge.
TEST(UnstagedCheck, StaleStatDataIsNoUnstagedChange)
{
    struct Case {
        std::string name;
        // The result is relative to the repository; an empty string means the repository itself.
        std::function<std::string(TempRepo&)> disturb;  // returns the top level to run in
    };
    const std::vector<Case> cases = {
        {"a file touched after it was staged",
         [](TempRepo& repo) {
             // Access and modification time both move to second 2000000000, so the time recorded
             // by git add no longer fits while the bytes stay the same.
             struct timespec times[2] = {{2000000000, 0}, {2000000000, 0}};
             EXPECT_EQ(utimensat(AT_FDCWD, repo.path("a.c").c_str(), times, 0), 0);
             return std::string();
         }},
        {"a repository copied elsewhere",
         [](TempRepo& repo) {
             // The copy takes .git along, so its index still describes the original files, not the
             // new ones beside it.
             std::filesystem::copy(repo.path(), repo.path("../copy"), std::filesystem::copy_options::recursive);
             return std::string("../copy");
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        repo.write("a.c", "int a;\n");
        repo.commit_all();
        repo.write("a.c", "int a;  \n");
        repo.git({"add", "a.c"});
        std::string top = row.disturb(repo);
        // diff-files compares without refreshing the index first, so it lists a.c on stale stat
        // data alone. A command that refreshes the index, such as git status, would repair the
        // staleness here and leave nothing to test.
        ChildResult stale = repo.git({"diff-files", "--name-only"}, true, top);
        ASSERT_EQ(stale.out, "a.c\n") << "the fixture shows nothing: Git sees no stale stat data";
        UserIndexCheck index(repo, top.empty() ? ".git/index" : top + "/.git/index");
        ToolRun run;
        run.subdirectory = top;

        ChildResult result = repo.run_tool_with(run);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(repo.read(top.empty() ? "a.c" : top + "/a.c"), "int a;\n");
        index.expect_untouched();
    }
}

// Unstaged changes that `git diff-files` does not see by content or that are no content change:
// an entry marked assume-unchanged hides an edit; an executable bit set on the working copy is a
// change of its own.
TEST(UnstagedCheck, HiddenEditsAndModeChangesAreUnstagedChanges)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        bool executable_bit;  // else an edit under assume-unchanged
        int status;
        std::string a_after;  // empty: as it was
        bool executable_after;
    };
    const std::vector<Case> cases = {
        {"an edit hidden by assume-unchanged", {"--staged"}, false, 2, "", false},
        {"an executable bit set and not staged", {"--staged"}, true, 2, "", true},
        {"an executable bit set and not staged, merged", {"--staged", "--merge"}, true, 1, "int a;\n", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        repo.write("a.c", "int a;\n");
        repo.commit_all();
        repo.write("a.c", "int a;  \n");
        repo.git({"add", "a.c"});
        if (row.executable_bit) {
            ASSERT_EQ(chmod(repo.path("a.c").c_str(), 0755), 0);
        } else {
            // From here Git takes a.c as unchanged, so the added line below shows up only to a
            // check that reads the file itself.
            repo.git({"update-index", "--assume-unchanged", "a.c"});
            repo.write("a.c", "int a;  \nint precious;\n");
        }
        // Taken after the edit or chmod, so an empty a_after also demands that the unstaged line
        // survives.
        const std::string a_before = repo.read("a.c");
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(row.args);

        EXPECT_EQ(result.status, row.status) << result.err;
        if (row.status == 2) {
            // rfind with position 0 matches only at the very start, so this checks a prefix and
            // leaves the text after the file list open.
            EXPECT_EQ(result.err.rfind("The following files would be modified but have unstaged changes:\nM\ta.c\n", 0),
                      0U)
                << result.err;
        }
        EXPECT_EQ(repo.read("a.c"), row.a_after.empty() ? a_before : row.a_after);
        struct stat status;
        ASSERT_EQ(stat(repo.path("a.c").c_str(), &status), 0);
        // Checked on success too: with --merge the content is replaced, but the unstaged
        // executable bit must remain.
        EXPECT_EQ((status.st_mode & S_IXUSR) != 0, row.executable_after);
        index.expect_untouched();
    }
}

// Working copies that are missing or no regular file, between and before regular ones: each
// file's content is judged by its own, never by a neighbour's.
TEST(UnstagedCheck, MissingAndLinkedWorkingCopiesAreJudgedOneByOne)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // With -f all four files are written: a.c is created again and the link c.c becomes a regular
    // file. With --merge the two conflicts stop the whole run, so b.c and d.c keep their blanks
    // although they have no unstaged changes.
    const std::vector<Case> cases = {
        {{"--staged", "-f"}, 1, ""},
        {{"--staged", "--merge"},
         2,
         "error: the formatting of a.c conflicts with its unstaged changes\n"
         "error: the formatting of c.c conflicts with its unstaged changes\n"
         "hint: stage or stash the unstaged changes of the files named, then run again;\n"
         "hint: or run with -f to write the formatting over them, which discards those changes\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.args.back());
        TempRepo repo;
        const std::vector<std::string> names = {"a.c", "b.c", "c.c", "d.c"};
        for (const std::string& name : names) {
            repo.write(name, "int x;\n");
        }
        repo.commit_all();
        for (const std::string& name : names) {
            repo.write(name, "int x;  \n");
        }
        repo.git({"add", "-A"});
        std::filesystem::remove(repo.path("a.c"));
        std::filesystem::remove(repo.path("c.c"));
        // The link leads to b.c, whose bytes equal the staged c.c. A check that followed it would
        // find no unstaged change.
        std::filesystem::create_symlink("b.c", repo.path("c.c"));
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(row.args);

        EXPECT_EQ(result.status, row.status) << result.err;
        EXPECT_EQ(result.err, row.err);
        bool written = row.status == 1;
        for (const std::string name : {"a.c", "b.c", "d.c"}) {
            // After a refused run a.c is still missing, so there is nothing to read; its absence
            // is checked below.
            if (written || name != "a.c") {
                EXPECT_EQ(repo.read(name), written ? "int x;\n" : "int x;  \n") << name;
            }
        }
        EXPECT_EQ(std::filesystem::exists(repo.path("a.c")), written);
        EXPECT_EQ(std::filesystem::is_symlink(repo.path("c.c")), !written);
        index.expect_untouched();
    }
}

TEST(UnstagedCheck, FilesOutsideTheSparseCheckoutAreNeverWritten)
{
    TempRepo repo;
    repo.write("in/a.c", "int a;\n");
    repo.write("out/b.c", "int b;\n");
    repo.commit_all();
    repo.write("in/a.c", "int a;  \n");
    repo.write("out/b.c", "int b;  \n");
    // Both files are staged before the checkout is narrowed, so the index holds a badly formatted
    // out/b.c that has no working copy.
    repo.git({"add", "-A"});
    repo.git({"sparse-checkout", "set", "in"});
    ASSERT_FALSE(repo.exists("out/b.c"));
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({"--staged"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "changed files:\n    in/a.c\n" + k_undo_line);
    // The skipped file is named but is no error: the status of 1 comes from in/a.c being changed.
    EXPECT_EQ(result.err, "skipping out/b.c: outside the sparse checkout\n");
    EXPECT_EQ(repo.read("in/a.c"), "int a;\n");
    EXPECT_FALSE(repo.exists("out/b.c"));
    index.expect_untouched();
}

}  // namespace
}  // namespace gvf::testing
