// The user's Git settings and environment cannot bend the tool's own commands: diff options
// and external diff programs, text conversions, split indexes, relative repository paths; and
// the formatter sees the user's index, never a temporary one.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace gvf::testing {
namespace {

using Lines = std::vector<std::string>;

TEST(GitEnvironment, DiffSettingsChangeNeitherTheLinesNorTheShownDiff)
{
    struct Case {
        std::string name;
        std::map<std::string, std::string> env;
        std::string config;      // appended to .git/config
        std::string attributes;  // .gitattributes
    };
    const std::vector<Case> cases = {
        {"GIT_DIFF_OPTS asking for context lines", {{"GIT_DIFF_OPTS", "-u3"}}, "", ""},
        {"GIT_EXTERNAL_DIFF", {{"GIT_EXTERNAL_DIFF", "echo EXTERNAL"}}, "", ""},
        {"diff.external", {}, "[diff]\n\texternal = echo EXTERNAL\n", ""},
        {"a text conversion", {}, "[diff \"shout\"]\n\ttextconv = tr a-z A-Z <\n", "*.c diff=shout\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        repo.write("a.c", numbered(9, {{3, "int v3;  "}, {7, "int v7;  "}}));
        repo.commit_all();
        repo.write("a.c", numbered(9, {{3, "int v3;  "}, {5, "int five;  "}, {7, "int v7;  "}}));
        // The conversion needs both halves: this attribute ties *.c to the "shout" driver, and the
        // config text defines what that driver runs.
        if (!row.attributes.empty()) {
            repo.write(".gitattributes", row.attributes);
        }
        // Append mode keeps the settings the repository already has, and the temporary stream
        // closes at the end of the statement, so the text is on disk before the tool starts.
        std::ofstream(repo.path(".git/config"), std::ios::app) << row.config;
        ToolRun run;
        run.args = {"--diff"};
        run.env = row.env;

        ChildResult result = repo.run_tool_with(run);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(formatting_calls(repo), Lines{"--lines=5:5 --assume-filename=a.c"});
        // A diff passed through the conversion would read "INT FIVE;", and an external program
        // would print EXTERNAL in place of these lines.
        EXPECT_EQ(diff_changes(result.out), (Lines{"-int five;  ", "+int five;"})) << result.out;
    }
}

TEST(GitEnvironment, ASplitIndexLeavesNoSharedIndexBehind)
{
    TempRepo repo;
    // Set before the first commit, so Git can already split the index while the test prepares the
    // repository.
    repo.git({"config", "core.splitIndex", "true"});
    repo.write("a.c", "int a;\n");
    repo.commit_all();
    repo.write("a.c", "int a;  \n");
    repo.git({"add", "a.c"});
    // Counts afresh on each call; rfind with position 0 matches only names that start with the
    // prefix.
    auto shared_indexes = [&] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(repo.path(".git"))) {
            count += entry.path().filename().string().rfind("sharedindex.", 0) == 0 ? 1U : 0U;
        }
        return count;
    };
    // The setup's own Git commands may leave shared index files, so the later check compares with
    // this count and not with zero.
    std::size_t before = shared_indexes();
    UserIndexCheck index(repo);

    EXPECT_EQ(repo.run_tool({"--staged", "--diff"}).status, 1);
    ChildResult applied = repo.run_tool({});

    EXPECT_EQ(applied.status, 1) << applied.err;
    // Only the working file is fixed; the index must still hold the staged text with its trailing
    // spaces.
    EXPECT_EQ(repo.read("a.c"), "int a;\n");
    EXPECT_EQ(shared_indexes(), before);
    index.expect_untouched();
}

TEST(GitEnvironment, RelativeRepositoryPathsFromASubdirectory)
{
    TempRepo repo;
    repo.write("sub/a.c", "int a;\n");
    repo.commit_all();
    repo.write("sub/a.c", "int a;  \n");
    repo.git({"add", "-A"});
    ToolRun run;
    run.subdirectory = "sub";
    // Git resolves these against the current directory. They are right from sub, but from the top
    // of the tree "../.git" would point outside the repository.
    run.env = {{"GIT_DIR", "../.git"}, {"GIT_WORK_TREE", ".."}};

    run.args = {"--diff"};
    ChildResult shown = repo.run_tool_with(run);
    EXPECT_EQ(shown.status, 1) << shown.err;
    EXPECT_EQ(diff_changes(shown.out), (Lines{"-int a;  ", "+int a;"}));

    // Only the arguments change; the subdirectory and the relative paths carry over to the run
    // that rewrites the file.
    run.args = {};
    ChildResult applied = repo.run_tool_with(run);
    EXPECT_EQ(applied.status, 1) << applied.err;
    EXPECT_EQ(repo.read("sub/a.c"), "int a;\n");
    expect_no_temporary_index(repo);
}

// A working tree named alone (GIT_WORK_TREE, no GIT_DIR) belongs, as Git takes it, to the
// repository of the current directory, which the run keeps after it moves to that tree: a
// checkout kept outside the repository, and a bare repository checked against an export of its
// files (where the formatter finds the project's ignore file).
TEST(GitEnvironment, AWorkingTreeNamedAloneBelongsToTheRepositoryOfTheCurrentDirectory)
{
    TempRepo repo;
    repo.write(".varn-format-ignore", "vendor/*\n");
    repo.write("a.c", "int a;\n");
    repo.write("vendor/v.c", "int v;\n");
    std::string base = split_lines(repo.commit_all())[0];
    std::filesystem::create_directories(repo.path("../elsewhere"));
    for (std::string name : {".varn-format-ignore", "a.c", "vendor/v.c"}) {
        // copy_file does not create directories, so vendor/ has to exist first.
        std::filesystem::create_directories(std::filesystem::path(repo.path("../elsewhere/" + name)).parent_path());
        std::filesystem::copy_file(repo.path(name), repo.path("../elsewhere/" + name));
    }
    // The repository's own a.c stays well formatted, so the expected diff can come only from the
    // tree outside it.
    repo.write("../elsewhere/a.c", "int a;  \n");
    UserIndexCheck index(repo);

    ToolRun run;
    run.env = {{"GIT_WORK_TREE", repo.path("../elsewhere")}};
    run.args = {"--diff"};
    ChildResult shown = repo.run_tool_with(run);
    EXPECT_EQ(shown.status, 1) << shown.err;
    EXPECT_EQ(diff_changes(shown.out), (Lines{"-int a;  ", "+int a;"}));
    // Checked here because the commit below changes the index itself.
    index.expect_untouched();

    repo.write("a.c", "int a;  \n");
    repo.write("vendor/v.c", "int v;  \n");
    std::string pushed = split_lines(repo.commit_all())[0];
    // Cloned after the second commit, so the bare repository holds both base and pushed.
    repo.git({"clone", "-q", "--bare", repo.path(), repo.path("../server.git")});
    // With a.c altered earlier, this makes the outside tree match the pushed commit.
    repo.write("../elsewhere/vendor/v.c", "int v;  \n");
    run.subdirectory = "../server.git";
    run.args = {"--diff", base, pushed};
    ChildResult checked = repo.run_tool_with(run);
    EXPECT_EQ(checked.status, 1) << checked.err;
    EXPECT_EQ(diff_changes(checked.out), (Lines{"-int a;  ", "+int a;"}));
}

// A formatter wrapper that asks Git which files are tracked sees the user's index.
TEST(GitEnvironment, TheFormatterSeesTheUsersIndex)
{
    for (bool staged : {false, true}) {
        SCOPED_TRACE(staged ? "staged" : "working tree");
        TempRepo repo;
        repo.write("a.c", "int a;\n");
        repo.write("b.c", "int b;\n");
        repo.commit_all();
        repo.write("a.c", "int a;  \n");
        repo.git({"add", "a.c"});
        std::string wrapper = repo.root() + "/formatter.sh";
        std::ofstream(wrapper) << "#!/bin/sh\n"
                                  "echo \"index=${GIT_INDEX_FILE:-unset} files=$(git ls-files | wc -l)\" >> '"
                               << repo.root() << "/seen'\n"
                               << "exec '" << TempRepo::stand_in_dir() << "/varn-format' \"$@\"\n";
        ASSERT_EQ(chmod(wrapper.c_str(), 0755), 0);
        std::vector<std::string> args = {"--diff", "--binary=" + wrapper};
        if (staged) {
            args.push_back("--staged");
        }

        ChildResult result = repo.run_tool(args);

        EXPECT_EQ(result.status, 1) << result.err;
        // The ignore-list query and the formatting call.
        EXPECT_EQ(repo.read("../seen"), "index=unset files=2\nindex=unset files=2\n");
    }
}

}  // namespace
}  // namespace gvf::testing
