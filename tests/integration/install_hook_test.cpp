// `git varn-format --install-hook`: where the hook goes (the repository's hooks, core.hooksPath,
// a linked worktree's shared hooks), what it runs, the fix mode, and the hooks it never replaces.

#include "frontend/install_hook.hpp"
#include "support/installed_prefix.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

namespace fs = std::filesystem;

// Looked for anywhere in a commit's stderr. Finding it shows that Git ran the installed hook and
// that the hook reached the script.
const std::string k_refused = "pre-commit: the staged changes need formatting; commit refused.\n";

// The build's own copy of the shipped script, which the build's tool makes hooks run.
std::string built_script()
{
    // Goes into both the expected hook text and the expected messages, so it must be spelled
    // exactly as the tool writes the path.
    return TempRepo::build_dir() + "/share/git-varn-format/pre-commit";
}

void commit_first(TempRepo& repo)
{
    repo.write("a.c", numbered(10));
    repo.commit_all();
}

// Stages a badly formatted line 2 of a.c and commits in `subdirectory`.
ChildResult commit_bad_line(TempRepo& repo, const std::string& subdirectory = "")
{
    // A subdirectory here is the top of a linked worktree, which has its own a.c, index and
    // branch.
    repo.write(subdirectory.empty() ? "a.c" : subdirectory + "/a.c", numbered(10, {{2, "\tint bad;"}}));
    repo.git({"add", "-A"}, true, subdirectory);
    // Passing false hands a refused commit's status back to the caller, which expects it.
    return repo.git({"commit", "-q", "-m", "change"}, false, subdirectory);
}

TEST(InstallHook, InstallsWhereGitRunsItAndSaysWhatItDid)
{
    struct Case {
        std::string name;
        std::vector<std::string> config;  // a setting and its value, when set
        std::string subdirectory;         // where the tool runs
        std::string hook;                 // where the hook goes, relative to the top level
        // Whether the tool should point out that the hook lies among the user's own files, where
        // Git would show it as a new file.
        bool in_working_tree;
    };
    const std::vector<Case> cases = {
        {"the repository's hooks", {}, "", ".git/hooks/pre-commit", false},
        {"from a subdirectory", {}, "sub", ".git/hooks/pre-commit", false},
        {"core.hooksPath, relative to the top level", {"core.hooksPath", "tools/hooks"}, "sub",
         "tools/hooks/pre-commit", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo repo;
        commit_first(repo);
        // Creates the directory `sub`, in which two of the rows run the tool.
        repo.write("sub/keep.txt", "keep\n");
        if (!c.config.empty()) {
            repo.git({"config", c.config[0], c.config[1]});
        }
        ToolRun run;
        run.args = {"--install-hook"};
        run.subdirectory = c.subdirectory;

        ChildResult installed = repo.run_tool_with(run);

        // Stops here on failure, since the checks below read a hook that would not exist.
        ASSERT_EQ(installed.status, 0) << installed.err;
        EXPECT_EQ(installed.err, "");
        // Compares the whole file, so the hook must be exactly what hook_text makes for this
        // build's script.
        EXPECT_EQ(repo.read(c.hook), frontend::hook_text(built_script()));
        EXPECT_NE(fs::status(repo.path(c.hook)).permissions() & fs::perms::owner_exec, fs::perms::none);
        // The tool names the hook relative to where it was run: from `sub`,
        // `.git/hooks/pre-commit` is shown as `../.git/hooks/pre-commit`.
        std::string shown = (c.subdirectory.empty() ? "" : "../") + c.hook;
        EXPECT_NE(installed.out.find("Installed the pre-commit hook " + shown + ": before each commit it runs " +
                                     built_script() + ".\n"),
                  std::string::npos)
            << installed.out;
        // Comparing two truth values checks both directions: the remark must appear for a hook in
        // the working tree and be absent for the others.
        EXPECT_EQ(installed.out.find("is in the working tree") != std::string::npos, c.in_working_tree)
            << installed.out;
        EXPECT_NE(installed.out.find("To remove the hook: rm '" + shown + "'\n"), std::string::npos) << installed.out;

        // Commits from the top level even where the tool ran in `sub`, which proves that the hook
        // landed where Git looks for it.
        ChildResult refused = commit_bad_line(repo);
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find(k_refused), std::string::npos) << refused.err;
        // The refusal left the bad line staged, so the good one has to be staged over it before
        // the second commit can pass.
        repo.write("a.c", numbered(10, {{2, "int good;"}}));
        repo.git({"add", "a.c"});
        EXPECT_EQ(repo.git({"commit", "-q", "-m", "good"}, false).status, 0);
    }
}

// A linked worktree shares the repository's hooks: a hook installed from it checks commits
// made in the main working tree too.
TEST(InstallHook, FromALinkedWorktreeGoesToTheSharedHooks)
{
    TempRepo repo;
    commit_first(repo);
    repo.git({"worktree", "add", "-q", "-b", "side", "linked"});
    ToolRun run;
    run.args = {"--install-hook"};
    run.subdirectory = "linked";

    ChildResult installed = repo.run_tool_with(run);

    ASSERT_EQ(installed.status, 0) << installed.err;
    // Read from the main repository's directory: in a linked worktree `.git` is a file, not a
    // directory that could hold hooks.
    EXPECT_EQ(repo.read(".git/hooks/pre-commit"), frontend::hook_text(built_script()));
    // One installation must refuse the commit in both places, first in the linked worktree and
    // then in the main one.
    EXPECT_EQ(commit_bad_line(repo, "linked").status, 1);
    EXPECT_EQ(commit_bad_line(repo).status, 1);
}

TEST(InstallHook, FixModeIsSetAndCheckModeRemovesIt)
{
    TempRepo repo;
    commit_first(repo);

    ChildResult fix = repo.run_tool({"--install-hook=fix"});
    ASSERT_EQ(fix.status, 0) << fix.err;
    EXPECT_NE(fix.out.find("Set varnFormat.hook=fix in this repository"), std::string::npos) << fix.out;
    // Read back through Git, so the mode is known to be in the configuration that the hook will
    // consult.
    EXPECT_EQ(repo.git({"config", "varnFormat.hook"}).out, "fix\n");
    // A refused commit now gets its formatting in the working tree, unstaged.
    EXPECT_EQ(commit_bad_line(repo).status, 1);
    EXPECT_EQ(repo.read("a.c"), numbered(10, {{2, "    int bad;"}}));
    // `:a.c` names the staged version. It still has the tab, while the working tree above has four
    // spaces, so the formatting was written but not staged.
    EXPECT_EQ(repo.git({"show", ":a.c"}).out, numbered(10, {{2, "\tint bad;"}}));

    // The hook file is the same for both modes and is already up to date, so this run has nothing
    // but the setting to change.
    ChildResult check = repo.run_tool({"--install-hook=check"});
    ASSERT_EQ(check.status, 0) << check.err;
    EXPECT_NE(check.out.find("The pre-commit hook .git/hooks/pre-commit is installed already"), std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("Removed varnFormat.hook=fix"), std::string::npos) << check.out;
    // `git config` ends with 1 for a key that is not set, so the setting is gone rather than
    // merely changed to another value.
    EXPECT_EQ(repo.git({"config", "varnFormat.hook"}, false).status, 1);
}

TEST(InstallHook, NeverReplacesAHookItDidNotWrite)
{
    TempRepo repo;
    commit_first(repo);
    const std::string theirs = "#!/bin/sh\nexec run-my-checks\n";
    // Stands where Git looks for hooks by default, so each run in the loop meets it before
    // core.hooksPath is set.
    repo.write(".git/hooks/pre-commit", theirs);
    // One it wrote, for a script elsewhere, is brought up to date.
    repo.write("tools/hooks/pre-commit", frontend::hook_text("/old/share/git-varn-format/pre-commit"));
    struct Case {
        std::vector<std::string> args;
        int status;
        // The exact stderr to expect; when empty, as for the unknown mode, the message is not
        // compared.
        std::string err;
    };
    for (const Case& c : std::vector<Case>{
             {{"--install-hook"}, 2,
              "error: there is a pre-commit hook already, which git varn-format did not write: .git/hooks/pre-commit\n"
              "hint: to keep it, run " + built_script() + " from it; to replace it, remove it and run again\n"},
             {{"--install-hook", "fix"}, 2,
              "error: --install-hook takes no commit or file\nhint: the mode goes after \"=\": --install-hook=fix\n"},
             {{"--install-hook=fixed"}, 2, ""},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ChildResult result = repo.run_tool(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, "");
        if (!c.err.empty()) {
            EXPECT_EQ(result.err, c.err);
        }
        // Checked after each run, so a failing call that had already overwritten the hook would be
        // noticed.
        EXPECT_EQ(repo.read(".git/hooks/pre-commit"), theirs);
    }
    // From here the tool looks in tools/hooks instead, where the hook names another script path.
    // It is recognised as the tool's own and rewritten for this build's script, without the
    // refusal seen above.
    repo.git({"config", "core.hooksPath", "tools/hooks"});
    ChildResult updated = repo.run_tool({"--install-hook"});
    EXPECT_EQ(updated.status, 0) << updated.err;
    EXPECT_NE(updated.out.find("Updated the pre-commit hook tools/hooks/pre-commit"), std::string::npos) << updated.out;
    EXPECT_EQ(repo.read("tools/hooks/pre-commit"), frontend::hook_text(built_script()));
}

// Whatever else stands in the hook's place is no hook of the tool's either: it is named and kept.
TEST(InstallHook, RefusesADirectoryOrADanglingLinkInTheHooksPlace)
{
    for (const std::string& kind : {std::string("directory"), std::string("dangling link")}) {
        SCOPED_TRACE(kind);
        TempRepo repo;
        commit_first(repo);
        const std::string hook = repo.path(".git/hooks/pre-commit");
        fs::create_directories(repo.path(".git/hooks"));
        if (kind == "directory") {
            fs::create_directory(hook);
        } else {
            // The target does not exist, so a check that follows links would find the place empty.
            // The tool has to look at the link itself.
            fs::create_symlink("missing-script", hook);
        }

        ChildResult result = repo.run_tool({"--install-hook"});

        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // Compares the start alone, because a hint follows the error.
        EXPECT_EQ(result.err.rfind("error: there is a pre-commit hook already, which git varn-format did not write: "
                                   ".git/hooks/pre-commit\n",
                                   0),
                  0U)
            << result.err;
        // is_symlink does not follow the link, so it holds for a dangling one as well;
        // is_directory confirms the other kind.
        EXPECT_TRUE(kind == "directory" ? fs::is_directory(hook) : fs::is_symlink(hook));
    }
}

TEST(InstallHook, WrittenHooksAreRecognisedWhateverTheirPath)
{
    // The second path contains an apostrophe, which ends a single-quoted string in the shell, so
    // recognition must cope with a path that needs escaping.
    for (const std::string& script : {std::string("/usr/share/git-varn-format/pre-commit"),
                                      std::string("/home/o'neil/.local/share/git-varn-format/pre-commit")}) {
        SCOPED_TRACE(script);
        EXPECT_TRUE(frontend::is_written_hook(frontend::hook_text(script)));
    }
    EXPECT_FALSE(frontend::is_written_hook("#!/bin/sh\nexec other \"$@\"\n"));
    // One added line is enough to make the hook the user's own; otherwise an update would discard
    // what they added.
    EXPECT_FALSE(frontend::is_written_hook(frontend::hook_text("/x") + "echo more\n"));
    EXPECT_FALSE(frontend::is_written_hook(""));
}

// Installed by `cmake --install`, the tool makes hooks run the script of its own prefix.
TEST(InstallHook, TheInstalledToolRunsTheInstalledScript)
{
    InstalledPrefix prefix;
    ASSERT_TRUE(prefix.installed()) << prefix.install_output();
    TempRepo repo;
    commit_first(repo);
    ToolRun run;
    run.env["PATH"] = prefix.path() + "/bin:" + TempRepo::stand_in_dir() + ":/usr/local/bin:/usr/bin:/bin";
    ChildRequest request;
    request.words = {"git", "varn-format", "--install-hook"};
    request.directory = repo.path();
    request.environment = repo.environment(run);

    ChildResult installed = run_child(request);

    ASSERT_EQ(installed.status, 0) << installed.err;
    // Resolves symbolic links in the prefix, since the hook is expected to hold the real path even
    // when the temporary directory is reached through a link.
    const std::string script = fs::canonical(prefix.path()).string() + "/share/git-varn-format/pre-commit";
    EXPECT_EQ(repo.read(".git/hooks/pre-commit"), frontend::hook_text(script));
    repo.write("a.c", numbered(10, {{2, "\tint bad;"}}));
    repo.git({"add", "a.c"});
    // Reuses the directory and environment of the installation, so the hook's own call of the tool
    // finds the installed one too.
    request.words = {"git", "commit", "-q", "-m", "change"};
    ChildResult refused = run_child(request);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(k_refused), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace gvf::testing
