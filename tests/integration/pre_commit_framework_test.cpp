// The hook that .pre-commit-hooks.yaml declares, run by the pre-commit framework in a
// throwaway repository that lists this one by path, as a project using the framework would.
//
// Before it runs the hooks the framework sets unstaged edits aside (it checks the index's
// version out into the working tree) and puts them back afterwards, so the check sees exactly
// what is staged, and a partially staged file keeps its unstaged part either way.

#include "support/required_program.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

namespace fs = std::filesystem;

// The declaration of the hook for `repo: local` that the README gives, from its YAML block.
std::string readme_local_hook()
{
    const std::string text = read_file(TempRepo::source_dir() + "/README.md");
    const std::string opening = "```yaml\n";
    for (std::size_t start = text.find(opening); start != std::string::npos; start = text.find(opening, start + 1)) {
        std::size_t end = text.find("```", start + opening.size());
        std::string block = text.substr(start + opening.size(), end - start - opening.size());
        if (end != std::string::npos && block.find("repo: local") != std::string::npos) {
            return block;
        }
    }
    return "";
}

class PreCommitFramework : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::optional<std::string> reason = missing_program("pre-commit", "pre-commit")) {
            GTEST_SKIP() << *reason;
        }
    }

    // This project's hook file and the entry it names, committed in a repository of their own as
    // a clone would have them; returns its path.
    std::string hook_repository()
    {
        std::string hooks = m_repo.root() + "/hooks";
        fs::create_directories(hooks + "/contrib");
        fs::copy_file(TempRepo::source_dir() + "/.pre-commit-hooks.yaml", hooks + "/.pre-commit-hooks.yaml");
        fs::copy_file(TempRepo::source_dir() + "/contrib/pre-commit-framework", hooks + "/contrib/pre-commit-framework");
        run_in(hooks, {"git", "init", "-q", "-b", "main"});
        run_in(hooks, {"git", "add", "-A"});
        run_in(hooks, {"git", "commit", "-q", "-m", "hooks"});
        return hooks;
    }

    // A configuration that lists the hook repository by path and revision.
    std::string config_listing_this_repository()
    {
        std::string hooks = hook_repository();
        std::string revision = run_in(hooks, {"git", "rev-parse", "HEAD"}).out;
        revision.erase(revision.find_last_not_of('\n') + 1);
        return "repos:\n"
               "  - repo: " + hooks + "\n"
               "    rev: " + revision + "\n"
               "    hooks:\n"
               "      - id: git-varn-format\n";
    }

    // Commits the configuration and a.c, then installs the framework's Git hook.
    void install(const std::string& config)
    {
        m_repo.write(".pre-commit-config.yaml", config);
        m_repo.write("a.c", numbered(12));
        m_repo.commit_all("first");
        ChildResult installed = run_in(m_repo.path(), {"pre-commit", "install"});
        ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
    }

    ChildResult run_in(const std::string& directory, std::vector<std::string> words, ToolRun run = {})
    {
        ChildRequest request;
        request.words = std::move(words);
        request.directory = directory;
        request.environment = m_repo.environment(run);
        ChildResult result = run_child(request);
        if (request.words[0] == "git") {
            EXPECT_EQ(result.status, 0) << result.err;
        }
        return result;
    }

    ChildResult commit(ToolRun run = {})
    {
        ChildRequest request;
        request.words = {"git", "commit", "-m", "change"};
        request.directory = m_repo.path();
        request.environment = m_repo.environment(run);
        return run_child(request);
    }

    // a.c staged as `staged`, then changed again in the working tree only, to `working`.
    void stage_partially(const std::string& staged, const std::string& working)
    {
        m_repo.write("a.c", staged);
        m_repo.git({"add", "a.c"});
        m_repo.write("a.c", working);
    }

    std::string head() { return m_repo.git({"rev-parse", "HEAD"}).out; }
    std::string head_id()
    {
        std::string id = head();
        return id.substr(0, id.find('\n'));
    }
    std::string staged(const std::string& path) { return m_repo.git({"show", ":" + path}).out; }

    TempRepo m_repo;
};

TEST_F(PreCommitFramework, RefusesStagedLinesThatNeedFormattingAndKeepsTheUnstagedPart)
{
    ASSERT_NO_FATAL_FAILURE(install(config_listing_this_repository()));
    const std::string staged_text = numbered(12, {{2, "\tint bad;  "}});
    const std::string working_text = numbered(12, {{2, "\tint bad;  "}, {9, "int v9_edited;"}});
    stage_partially(staged_text, working_text);
    const std::string before = head();

    ChildResult result = commit();

    EXPECT_EQ(result.status, 1) << result.out << result.err;
    // The framework names the hook and passes on the tool's diff (on standard error, as Git
    // shows a hook's output).
    EXPECT_NE(result.err.find("git-varn-format"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("-\tint bad;  \n+    int bad;\n"), std::string::npos) << result.err;
    EXPECT_EQ(head(), before);
    EXPECT_EQ(staged("a.c"), staged_text);
    EXPECT_EQ(m_repo.read("a.c"), working_text);
    // Only the staged line was formatted: the unstaged edit of line 9 is no part of the check.
    EXPECT_EQ(formatting_calls(m_repo), (std::vector<std::string>{"--lines=2:2 --assume-filename=a.c"}));
}

TEST_F(PreCommitFramework, PassesFormattedStagedLinesWhateverTheUnstagedPartHolds)
{
    ASSERT_NO_FATAL_FAILURE(install(config_listing_this_repository()));
    const std::string staged_text = numbered(12, {{2, "int v2_edited;"}});
    const std::string working_text = numbered(12, {{2, "int v2_edited;"}, {9, "\tint bad;  "}});
    stage_partially(staged_text, working_text);
    const std::string before = head();

    ChildResult result = commit();

    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(head(), before);
    EXPECT_EQ(m_repo.git({"show", "HEAD:a.c"}).out, staged_text);
    EXPECT_EQ(m_repo.read("a.c"), working_text);
    EXPECT_EQ(formatting_calls(m_repo), (std::vector<std::string>{"--lines=2:2 --assume-filename=a.c"}));
}

// Without the tool on the PATH the hook cannot pass: the commit is refused, not let through.
TEST_F(PreCommitFramework, RefusesTheCommitWhenTheToolIsNotInstalled)
{
    if (have_program("git-varn-format")) {
        GTEST_SKIP() << "a git-varn-format is installed in " << k_system_path << ", so it cannot be missing";
    }
    ASSERT_NO_FATAL_FAILURE(install(config_listing_this_repository()));
    m_repo.write("a.c", numbered(12, {{2, "int v2_edited;"}}));
    m_repo.git({"add", "a.c"});
    const std::string before = head();
    ToolRun without_tool;
    without_tool.env["PATH"] = TempRepo::stand_in_dir() + ":" + k_system_path;

    ChildResult result = commit(without_tool);

    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE((result.out + result.err).find("git-varn-format"), std::string::npos) << result.out << result.err;
    EXPECT_EQ(head(), before);
}

// The README's `repo: local` declaration, which needs no hook repository, checks the same way.
TEST_F(PreCommitFramework, TheReadmesLocalDeclarationRefusesAndPassesAlike)
{
    const std::string local_hook = readme_local_hook();
    ASSERT_NE(local_hook, "") << "README.md has no YAML block with repo: local";
    ASSERT_NO_FATAL_FAILURE(install(local_hook));

    m_repo.write("a.c", numbered(12, {{2, "\tint bad;  "}}));
    m_repo.git({"add", "a.c"});
    ChildResult refused = commit();
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("-\tint bad;  \n+    int bad;\n"), std::string::npos) << refused.err;

    m_repo.write("a.c", numbered(12, {{2, "int v2_edited;"}}));
    m_repo.git({"add", "a.c"});
    ChildResult passed = commit();
    EXPECT_EQ(passed.status, 0) << passed.out << passed.err;
    EXPECT_EQ(m_repo.git({"show", "HEAD:a.c"}).out, numbered(12, {{2, "int v2_edited;"}}));
}

// The README's `repo: local` declaration checks what the README's table says each command checks.
TEST_F(PreCommitFramework, RangesOfCommitsAreCheckedAndEverythingElseIsTheStagedLines)
{
    ASSERT_NO_FATAL_FAILURE(install(readme_local_hook()));
    const std::string first = head_id();
    m_repo.write("a.c", numbered(12, {{2, "\tint bad;  "}}));
    m_repo.git({"add", "a.c"});
    ASSERT_EQ(commit(ToolRun{}).status, 1);
    m_repo.git({"commit", "-q", "--no-verify", "-m", "bad"});
    const std::string bad = head_id();
    m_repo.write("a.c", numbered(12, {{2, "\tint bad;  "}, {7, "int v7_edited;"}}));
    m_repo.git({"commit", "-q", "-a", "-m", "good"});
    const std::string good = head_id();

    struct Case {
        std::vector<std::string> words;
        int status;
    };
    for (const Case& c : std::vector<Case>{
             {{"pre-commit", "run", "--from-ref", first, "--to-ref", good}, 1},
             {{"pre-commit", "run", "--from-ref", bad, "--to-ref", good}, 0},
             {{"pre-commit", "run", "--all-files"}, 0},
             {{"pre-commit", "run"}, 0},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        ChildResult result = run_in(m_repo.path(), c.words);
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ((result.out + result.err).find("+    int bad;") != std::string::npos, c.status == 1)
            << result.out << result.err;
    }
}

// `pre-commit try-repo` drives .pre-commit-hooks.yaml from a local clone, without a tag: the
// staged lines, and a range of commits.
TEST_F(PreCommitFramework, TryRepoRunsTheHookRepositorysDeclaration)
{
    std::string hooks = hook_repository();
    m_repo.write("a.c", numbered(12));
    m_repo.commit_all("first");
    const std::string first = head_id();
    m_repo.write("a.c", numbered(12, {{2, "\tint bad;  "}}));
    m_repo.git({"add", "a.c"});

    ChildResult staged = run_in(m_repo.path(), {"pre-commit", "try-repo", hooks, "git-varn-format"});
    EXPECT_EQ(staged.status, 1) << staged.out << staged.err;
    EXPECT_NE((staged.out + staged.err).find("-\tint bad;  \n+    int bad;\n"), std::string::npos)
        << staged.out << staged.err;

    m_repo.git({"commit", "-q", "-m", "bad"});
    m_repo.write("a.c", numbered(12, {{2, "int v2_fixed;"}}));
    m_repo.git({"add", "a.c"});
    ChildResult range =
        run_in(m_repo.path(), {"pre-commit", "try-repo", hooks, "git-varn-format", "--from-ref", first, "--to-ref",
                               head_id()});
    EXPECT_EQ(range.status, 1) << range.out << range.err;
    ChildResult fixed = run_in(m_repo.path(), {"pre-commit", "try-repo", hooks, "git-varn-format"});
    EXPECT_EQ(fixed.status, 0) << fixed.out << fixed.err;
}

}  // namespace
}  // namespace gvf::testing
