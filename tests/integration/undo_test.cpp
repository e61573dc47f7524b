// A way back: a run that replaces working copies keeps them in refs/varn-format/last, and
// --undo puts them back exactly, after the same last look, refusing when a file changed since.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

const std::string k_a_clean = numbered(20);
const std::string k_b_clean = "int b;\n";

// a.c: line 2 staged with trailing blanks, line 18 edited on top and not staged; b.c staged.
void make_edits(TempRepo& repo)
{
    repo.write("a.c", k_a_clean);
    repo.write("sub/b.c", k_b_clean);
    repo.commit_all();
    repo.write("a.c", numbered(20, {{2, "int v2;   "}}));
    repo.write("sub/b.c", "int b;  \n");
    repo.git({"add", "-A"});
    repo.write("a.c", numbered(20, {{2, "int v2;   "}, {18, "int v18; // not staged  "}}));
}

TEST(Undo, PutsBackWhatEveryWritingModeReplacedAndThenTheFormattingAgain)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::vector<std::string> config;  // `git config` words, before the edits
        std::string a_formatted;
    };
    const std::vector<Case> cases = {
        {"working tree, forced", {"-f"}, {}, numbered(20, {{18, "int v18; // not staged"}})},
        {"staged, merged into the unstaged edit", {"--staged", "--merge"}, {},
         numbered(20, {{18, "int v18; // not staged  "}})},
        {"staged, forced over the unstaged edit", {"--staged", "-f"}, {}, k_a_clean},
        // The working copies have LF line ends where a checkout would write CRLF: they come back
        // as they were, byte for byte.
        {"line endings converted", {"-f"}, {"core.autocrlf", "true"}, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        if (!row.config.empty()) {
            repo.git({"config", row.config[0], row.config[1]});
        }
        make_edits(repo);
        const std::string a_before = repo.read("a.c");
        const std::string b_before = repo.read("sub/b.c");
        UserIndexCheck index(repo);

        ChildResult formatted = repo.run_tool(row.args);
        ASSERT_EQ(formatted.status, 1) << formatted.err;
        EXPECT_EQ(formatted.out, "changed files:\n    a.c\n    sub/b.c\n" + k_undo_line);
        const std::string a_after = repo.read("a.c");
        if (!row.a_formatted.empty()) {
            EXPECT_EQ(a_after, row.a_formatted);
        }
        EXPECT_NE(a_after, a_before);
        EXPECT_EQ(repo.git({"show", "refs/varn-format/last:a.c"}).out, a_before);

        ChildResult undone = repo.run_tool({"--undo"});
        EXPECT_EQ(undone.status, 1) << undone.err;
        EXPECT_EQ(undone.err, "");
        EXPECT_EQ(undone.out, "changed files:\n    a.c\n    sub/b.c\n" + k_undo_line);
        EXPECT_EQ(repo.read("a.c"), a_before);
        EXPECT_EQ(repo.read("sub/b.c"), b_before);

        ChildResult redone = repo.run_tool({"--undo"});
        EXPECT_EQ(redone.status, 1) << redone.err;
        EXPECT_EQ(repo.read("a.c"), a_after);
        EXPECT_EQ(repo.git({"reflog", "show", "--format=%gs", "refs/varn-format/last"}).out,
                  "git varn-format --undo\ngit varn-format --undo\ngit varn-format\n");
        index.expect_untouched();
    }
}

TEST(Undo, RefusesWhenAFileChangedSinceAndSaysWhenThereIsNothingToDo)
{
    TempRepo repo;
    ChildResult none = repo.run_tool({"--undo"});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "error: there is no run to undo: refs/varn-format/last does not exist\n");

    make_edits(repo);
    ASSERT_EQ(repo.run_tool({"-f"}).status, 1);
    const std::string b_formatted = repo.read("sub/b.c");
    repo.write("a.c", "int saved;\n");
    UserIndexCheck index(repo);

    ChildResult refused = repo.run_tool({"--undo"});
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "error: a.c has changed since the run that wrote it\nhint: nothing was undone\n");
    EXPECT_EQ(repo.read("a.c"), "int saved;\n");
    EXPECT_EQ(repo.read("sub/b.c"), b_formatted);

    // Put back by hand: nothing is left to do.
    repo.write("a.c", repo.git({"show", "refs/varn-format/last:a.c"}).out);
    repo.write("sub/b.c", repo.git({"show", "refs/varn-format/last:sub/b.c"}).out);
    ChildResult nothing = repo.run_tool({"--undo"});
    EXPECT_EQ(nothing.status, 0) << nothing.err;
    EXPECT_EQ(nothing.out, "nothing to undo: the files are as they were before the last run\n");

    ChildResult combined = repo.run_tool({"--undo", "--staged"});
    EXPECT_EQ(combined.status, 2);
    EXPECT_EQ(combined.err, "error: --undo takes no commit or file, and no --diff, --diffstat, --patch, --staged, "
                            "--merge, --report, --each-commit, --install-hook or --untracked\n");
    index.expect_untouched();
}

// A file that passes through a filter driver (one that encrypts, say) reaches the object
// database in its clean form only, as `git add` would store it: the record holds that form, and
// --undo puts the file back through the filter's checkout.
TEST(Undo, AFilteredFileIsRecordedInItsCleanFormOnly)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string unstaged_line;  // the third line of the working copy, not staged
    };
    const std::vector<Case> cases = {
        {"working tree, forced", {"-f"}, "int secret3;"},
        {"staged, merged into the unstaged edit", {"--staged", "--merge"}, "int secret3; // not staged"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        for (const std::string way : {"clean", "smudge"}) {
            repo.git({"config", "filter.rot13." + way, "tr A-Za-z N-ZA-Mn-za-m"});
        }
        repo.write(".gitattributes", "*.c filter=rot13\n");
        repo.write("a.c", "int secret1;\nint secret2;\nint secret3;\n");
        repo.commit_all();
        repo.write("a.c", "int secret1;  \nint secret2;\nint secret3;\n");
        repo.git({"add", "a.c"});
        repo.write("a.c", "int secret1;  \nint secret2;\n" + row.unstaged_line + "\n");
        const std::string before = repo.read("a.c");
        UserIndexCheck index(repo);
        // Nothing of the plain text anywhere in the object database.
        auto expect_no_plain_text = [&] {
            ChildResult objects = repo.git({"cat-file", "--batch-all-objects", "--batch"});
            EXPECT_EQ(objects.out.find("secret"), std::string::npos) << objects.out;
        };

        ChildResult formatted = repo.run_tool(row.args);
        ASSERT_EQ(formatted.status, 1) << formatted.err;
        EXPECT_EQ(formatted.out, "changed files:\n    a.c\n" + k_undo_line);
        const std::string after = "int secret1;\nint secret2;\n" + row.unstaged_line + "\n";
        EXPECT_EQ(repo.read("a.c"), after);
        expect_no_plain_text();

        ChildResult undone = repo.run_tool({"--undo"});
        EXPECT_EQ(undone.status, 1) << undone.err;
        EXPECT_EQ(undone.err, "");
        EXPECT_EQ(repo.read("a.c"), before);
        expect_no_plain_text();

        ChildResult redone = repo.run_tool({"--undo"});
        EXPECT_EQ(redone.status, 1) << redone.err;
        EXPECT_EQ(repo.read("a.c"), after);
        expect_no_plain_text();
        index.expect_untouched();
    }
}

// The ref is shared by the worktrees of a repository; each takes back only its own run.
TEST(Undo, AnotherWorktreesRunIsNotTakenForOnesOwn)
{
    TempRepo repo;
    make_edits(repo);
    repo.git({"worktree", "add", "-q", "../linked", "-b", "linked"});
    repo.write("../linked/sub/b.c", "int b;   \n");
    ToolRun in_linked;
    in_linked.args = {"-f"};
    in_linked.subdirectory = "../linked";
    ChildResult formatted = repo.run_tool_with(in_linked);
    ASSERT_EQ(formatted.status, 1) << formatted.err;

    ChildResult refused = repo.run_tool({"--undo"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("error: the last run that wrote files wrote them in another working tree: "),
              std::string::npos)
        << refused.err;

    in_linked.args = {"--undo"};
    ChildResult undone = repo.run_tool_with(in_linked);
    EXPECT_EQ(undone.status, 1) << undone.err;
    EXPECT_EQ(repo.read("../linked/sub/b.c"), "int b;   \n");
}

}  // namespace
}  // namespace gvf::testing
