// What the formatter is given is the content the diff read: its lines are the ones the diff
// numbered, whatever is saved or staged while the run is under way, however Git converts the
// file, and whatever the index claims about the working copy.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace gvf::testing {
namespace {

using Lines = std::vector<std::string>;

const std::string k_refusal = "The following files would be modified but have unstaged changes:\n"
                              "M\ta.c\n"
                              "Please commit, stage, or stash them first.\n"
                              "hint: or run again with --merge to merge the formatting into their unstaged "
                              "changes\n";

// A formatter that runs `action` (shell commands) when the run asks for its ignore list, which
// it does after the diff was read and before anything is formatted, and is the stand-in
// otherwise.
std::string formatter_that_acts_when_asked(const TempRepo& repo, const std::string& action)
{
    std::string path = repo.root() + "/acting-formatter";
    std::ofstream(path) << "#!/bin/sh\n"
                           "if [ \"$1\" = -list-ignored ]; then " << action << "; fi\n"
                           "exec '" << TempRepo::stand_in_dir() << "/varn-format' \"$@\"\n";
    EXPECT_EQ(chmod(path.c_str(), 0755), 0);
    return path;
}

// a.c with line 3 badly formatted and staged; then the same file with two lines inserted at the
// top saved (and, for `stage`, staged) while the run asks for the ignore list.
TEST(ReadContent, AFileSavedAfterTheDiffWasReadIsNotFormattedByItsLines)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        bool stage;
        int status;
        std::string err;
        Lines changes;  // of the diff shown
    };
    const std::string stopped = "error: a.c changed while it was being formatted; run again\n";
    const std::vector<Case> cases = {
        {"working tree, applied", {}, false, 2, stopped, {}},
        {"working tree, forced", {"-f"}, false, 2, stopped, {}},
        {"working tree, shown", {"--diff"}, false, 2, stopped, {}},
        {"working tree, saved and staged", {"--diff"}, true, 2, stopped, {}},
        // The staged content the diff read is formatted, by its own lines.
        {"staged, saved and staged", {"--staged", "--diff"}, true, 1, "", {"-int v3;  ", "+int v3;"}},
    };
    const std::string saved = "int new1;\nint new2;\n" + numbered(20, {{3, "int v3;  "}});
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        repo.write("a.c", numbered(20));
        repo.commit_all();
        repo.write("a.c", numbered(20, {{3, "int v3;  "}}));
        repo.git({"add", "a.c"});
        repo.write("saved", saved);
        std::string action = "cp '" + repo.path("saved") + "' a.c";
        if (row.stage) {
            action += " && git add a.c";
        }
        ToolRun run;
        run.args = row.args;
        run.args.push_back("--binary=" + formatter_that_acts_when_asked(repo, action));

        ChildResult result = repo.run_tool_with(run);

        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.err, row.err);
        EXPECT_EQ(diff_changes(result.out), row.changes) << result.out;
        EXPECT_EQ(formatting_calls(repo), row.status == 2 ? Lines{} : Lines{"--lines=3:3 --assume-filename=a.c"});
        EXPECT_EQ(repo.read("a.c"), saved);
        expect_no_temporary_index(repo);
        expect_no_scratch_directory(repo);
    }
}

// A file marked assumed unchanged is taken by Git's diff to be its index entry. Its unstaged
// lines, inserted above the staged edit, are an unstaged change like any other: refused, shown
// as what the diff read, merged, or written over with -f.
TEST(ReadContent, UnstagedEditsOfAFileAssumedUnchangedAreUnstagedChanges)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        int status;
        std::string err;
        std::string result;  // a.c afterwards
        Lines changes;       // of the diff shown
    };
    const std::string staged = numbered(20, {{3, "int v3;  "}});
    const std::string working = "int new1;\nint new2;\n" + staged;
    const std::vector<Case> cases = {
        {"applied", {}, 2, k_refusal, working, {}},
        {"shown: the content the diff read", {"--diff"}, 1, "", working, {"-int v3;  ", "+int v3;"}},
        {"merged", {"--merge"}, 1, "", "int new1;\nint new2;\n" + numbered(20), {}},
        {"forced", {"-f"}, 1, "", numbered(20), {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        repo.write("a.c", numbered(20));
        repo.commit_all();
        repo.write("a.c", staged);
        repo.git({"add", "a.c"});
        repo.git({"update-index", "--assume-unchanged", "a.c"});
        repo.write("a.c", working);
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(row.args);

        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.err, row.err);
        EXPECT_EQ(diff_changes(result.out), row.changes) << result.out;
        EXPECT_EQ(formatting_calls(repo), Lines{"--lines=3:3 --assume-filename=a.c"});
        EXPECT_EQ(repo.read("a.c"), row.result);
        index.expect_untouched();
    }
}

// A smudge filter that adds a line at the top: the diff numbers the lines of the content as Git
// stores it, and that content is what the formatter gets; the working copy keeps its line.
TEST(ReadContent, AFilteredFileIsFormattedInTheFormGitStoresIt)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string result;  // a.c afterwards
    };
    const std::string header = "// checked out\n";
    const std::vector<Case> cases = {
        {"shown", {"--diff"}, header + numbered(20, {{3, "int v3;  "}})},
        {"applied", {}, header + numbered(20)},
        {"staged, applied", {"--staged"}, header + numbered(20)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        repo.git({"config", "filter.header.smudge", "sed '1i // checked out'"});
        repo.git({"config", "filter.header.clean", "sed '1{/^\\/\\/ checked out$/d;}'"});
        repo.write(".gitattributes", "*.c filter=header\n");
        repo.write("a.c", header + numbered(20));
        repo.commit_all();
        repo.write("a.c", header + numbered(20, {{3, "int v3;  "}}));
        repo.git({"add", "a.c"});
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(row.args);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(formatting_calls(repo), Lines{"--lines=3:3 --assume-filename=a.c"});
        if (row.args == std::vector<std::string>{"--diff"}) {
            EXPECT_EQ(diff_changes(result.out), (Lines{"-int v3;  ", "+int v3;"}));
        }
        EXPECT_EQ(repo.read("a.c"), row.result);
        index.expect_untouched();
    }
}

}  // namespace
}  // namespace gvf::testing
