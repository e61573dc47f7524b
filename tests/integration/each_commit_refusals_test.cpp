// --each-commit where it must not move the branch: each refusal, a branch moved by someone else
// while the commits are formatted, a failing update of the index, and an interrupt. Every one
// leaves HEAD, ORIG_HEAD, the reflog, the index and the working tree as they were. An interrupt
// that comes once the branch is moving lets the move end whole, and tells of it; killed outright,
// the run leaves the Git command under way to finish.

#include "support/child.hpp"
#include "support/repository_state.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

const std::string k_please =
    "Please commit or stash them first: formatting each commit moves HEAD and updates the index and the "
    "working tree.\n";

std::string trimmed(std::string text)
{
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// main and feature diverged on line 2 of a.c; feature holds two commits with lines to format
// and is checked out.
void make_diverged(TempRepo& repo)
{
    repo.write("a.c", numbered(10));
    repo.write("b.c", numbered(10));
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.write("a.c", numbered(10, {{2, "int f2;  "}}));
    repo.commit_all("f");
    repo.write("a.c", numbered(10, {{2, "int g2;  "}}));
    repo.commit_all("g");
    repo.git({"checkout", "-q", "main"});
    repo.write("a.c", numbered(10, {{2, "int m2;"}}));
    repo.commit_all("m");
    repo.git({"checkout", "-q", "feature"});
}

TEST(EachCommitRefusals, StopBeforeAnythingIsWritten)
{
    struct Case {
        std::string name;
        std::function<void(TempRepo&)> setup;
        std::vector<std::string> args;
        std::string err;  // exact, or with `prefix` its beginning
        bool prefix = false;
    };
    const std::vector<Case> cases = {
        {"staged change", [](TempRepo& repo) { repo.write("b.c", "staged\n"); repo.git({"add", "b.c"}); },
         {"main"}, "The following files have staged changes:\nM\tb.c\n" + k_please},
        {"unstaged changes", [](TempRepo& repo) { repo.write("b.c", "edited\n"); repo.write("a.c", ""); },
         {"main"}, "The following files have unstaged changes:\nM\ta.c\nM\tb.c\n" + k_please},
        {"a merge commit in the range",
         [](TempRepo& repo) {
             repo.git({"checkout", "-q", "-b", "side", "feature~1"});
             repo.write("b.c", numbered(10, {{9, "int s9;"}}));
             repo.commit_all("side");
             repo.git({"checkout", "-q", "feature"});
             repo.git({"merge", "-q", "--no-edit", "side"});
         },
         {"main"}, "error: cannot format a range with merge commits: ", true},
        {"a merge in progress", [](TempRepo& repo) { repo.git({"merge", "-q", "main"}, false); }, {"main"},
         "error: a merge is in progress; finish it first\nhint: conclude it with git commit, or git merge --abort\n"},
        {"a cherry-pick in progress", [](TempRepo& repo) { repo.git({"cherry-pick", "main"}, false); }, {"main"},
         "error: a cherry-pick is in progress; finish it first\n"
         "hint: git cherry-pick --continue, or git cherry-pick --abort\n"},
        {"a revert in progress", [](TempRepo& repo) { repo.git({"revert", "--no-edit", "HEAD~1"}, false); }, {"main"},
         "error: a revert is in progress; finish it first\nhint: git revert --continue, or git revert --abort\n"},
        {"a rebase in progress", [](TempRepo& repo) { repo.git({"rebase", "-q", "main"}, false); }, {"main"},
         "error: a rebase is in progress; finish it first\nhint: git rebase --continue, or git rebase --abort\n"},
        {"an unborn branch", [](TempRepo& repo) { repo.git({"checkout", "-q", "--orphan", "fresh"}); }, {"main"},
         "error: the branch has no commit yet: there is no commit to format\n"},
        {"a range that does not end at HEAD", [](TempRepo&) {}, {"main..feature~1"},
         "error: --each-commit formats the commits of HEAD: the range must end at HEAD, not at 'feature~1'\n"},
        {"--staged", [](TempRepo&) {}, {"--staged", "main"}, "error: --staged cannot be used with --each-commit\n"},
        {"--untracked", [](TempRepo&) {}, {"-u", "main"}, "error: --untracked cannot be used with --each-commit\n"},
        {"a file word that matches nothing", [](TempRepo&) {}, {"main", "--", "a.c", "nothing.c"},
         "error: 'nothing.c' matches no file\n"},
        {"--report with --diff", [](TempRepo&) {}, {"--report=json", "--diff", "main"},
         "error: --report cannot be used with --diff or --diffstat\n"},
        {"no commit word and no upstream", [](TempRepo&) {}, {},
         "error: --each-commit needs the commit the branch started from, and the branch has no upstream\n"
         "hint: name it, for example: git varn-format --each-commit main\n"},
        {"no commit word and an upstream that is gone",
         [](TempRepo& repo) {
             repo.git({"update-ref", "refs/remotes/origin/main", "main"});
             repo.git({"config", "remote.origin.url", repo.root() + "/nowhere"});
             repo.git({"config", "remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*"});
             repo.git({"branch", "-q", "--set-upstream-to=origin/main"});
             repo.git({"update-ref", "-d", "refs/remotes/origin/main"});
         },
         {},
         "error: --each-commit needs the commit the branch started from, and the branch's upstream origin/main is "
         "gone\nhint: name it, for example: git varn-format --each-commit main\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        make_diverged(repo);
        row.setup(repo);
        std::vector<std::string> args = {"--each-commit"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        RepositoryState state(repo);

        ChildResult result = repo.run_tool(args);

        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        if (row.prefix) {
            EXPECT_EQ(result.err.substr(0, row.err.size()), row.err) << result.err;
        } else {
            EXPECT_EQ(result.err, row.err);
        }
        state.expect_unchanged();
    }
}

// Files whose index entries are marked so that Git's status does not look at them: an edit of
// one that the move would change stops the run before HEAD moves; one the move leaves alone
// stays as it is, as a checkout leaves it.
TEST(EachCommitRefusals, AnEditGitsStatusDoesNotShowStopsTheMoveOfItsFile)
{
    const std::string hint =
        "hint: git status does not show them: their index entries are marked assume-unchanged or skip-worktree "
        "(git ls-files -v)\n";
    struct Case {
        std::string name;
        std::string mark;
        std::string file;
        bool remove;
        std::string err;  // empty: the run moves the branch
    };
    const std::vector<Case> cases = {
        {"assumed unchanged", "--assume-unchanged", "a.c", false,
         "The following files have unstaged changes:\nM\ta.c\n" + k_please + hint},
        {"skip-worktree", "--skip-worktree", "a.c", false,
         "The following files have unstaged changes:\nM\ta.c\n" + k_please + hint},
        {"assumed unchanged, removed", "--assume-unchanged", "a.c", true,
         "The following files have unstaged changes:\nD\ta.c\n" + k_please + hint},
        {"assumed unchanged, a file the move leaves alone", "--assume-unchanged", "b.c", false, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        make_diverged(repo);
        repo.git({"update-index", row.mark, row.file});
        if (row.remove) {
            std::filesystem::remove(repo.path(row.file));
        } else {
            repo.write(row.file, "local work\n");
        }
        ASSERT_EQ(repo.git({"status", "--porcelain"}).out, "");
        RepositoryState state(repo);

        ChildResult result = repo.run_tool({"--each-commit", "main"});

        if (row.err.empty()) {
            EXPECT_EQ(result.status, 1) << result.err;
            EXPECT_EQ(repo.read("a.c"), numbered(10, {{2, "int g2;"}}));
        } else {
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.err, row.err);
            state.expect_unchanged();
        }
        if (!row.remove) {
            EXPECT_EQ(repo.read(row.file), "local work\n");
        }
    }
}

// Starts `--each-commit main` with every formatting call held at its start; returns once the
// first one has arrived.
std::unique_ptr<BackgroundChild> start_held(TempRepo& repo, const Handshake& formatter)
{
    ToolRun held;
    formatter.hold_formatter(held);
    ChildRequest request;
    // The tool itself, not through `git`, so that a signal reaches it alone.
    request.words = {"git-varn-format", "--each-commit", "main", "--jobs=1"};
    request.directory = repo.path();
    request.environment = repo.environment(held);
    auto tool = std::make_unique<BackgroundChild>(request, repo.root() + "/tool.out", repo.root() + "/tool.err");
    EXPECT_TRUE(formatter.arrived()) << "the run never reached the formatter: " << repo.read("../tool.err");
    return tool;
}

TEST(EachCommitRefusals, ABranchMovedMeanwhileIsLeftWhereItWent)
{
    TempRepo repo;
    make_diverged(repo);
    Handshake formatter(repo, "formatter");
    std::unique_ptr<BackgroundChild> tool = start_held(repo, formatter);
    repo.git({"update-ref", "refs/heads/feature", "feature~1"});
    RepositoryState state(repo);
    formatter.release();
    std::optional<int> status = tool->wait_for(std::chrono::seconds(60), repo.path());

    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 2);
    EXPECT_NE(repo.read("../tool.err").find("error: HEAD moved away from "), std::string::npos)
        << repo.read("../tool.err");
    EXPECT_NE(repo.read("../tool.err").find("hint: the formatted commits are left unreferenced"), std::string::npos);
    state.expect_unchanged();
}

TEST(EachCommitRefusals, AFailingUpdateOfTheIndexPutsTheBranchBack)
{
    TempRepo repo;
    make_diverged(repo);
    std::string tip = trimmed(repo.git({"rev-parse", "HEAD"}).out);
    std::string index = repo.index_bytes();
    std::map<std::string, std::string> files = working_files(repo);
    Handshake formatter(repo, "formatter");
    std::unique_ptr<BackgroundChild> tool = start_held(repo, formatter);
    // Another Git command holds the index.
    repo.write(".git/index.lock", "");
    formatter.release();
    std::optional<int> status = tool->wait_for(std::chrono::seconds(60), repo.path());

    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 2);
    std::string err = repo.read("../tool.err");
    EXPECT_NE(err.find("error: cannot bring the index and the working tree to the formatted commits; HEAD is back at " +
                       tip.substr(0, 7)),
              std::string::npos)
        << err;
    EXPECT_EQ(trimmed(repo.git({"rev-parse", "HEAD"}).out), tip);
    EXPECT_FALSE(repo.exists(".git/ORIG_HEAD"));
    EXPECT_EQ(repo.index_bytes(), index);
    std::filesystem::remove(repo.path(".git/index.lock"));
    EXPECT_EQ(working_files(repo), files);
    EXPECT_EQ(repo.git({"status", "--porcelain"}).out, "");
}

TEST(EachCommitRefusals, AnInterruptLeavesTheBranchWhereItWas)
{
    TempRepo repo;
    make_diverged(repo);
    RepositoryState state(repo);
    Handshake formatter(repo, "formatter");
    std::unique_ptr<BackgroundChild> tool = start_held(repo, formatter);
    ASSERT_EQ(kill(tool->pid(), SIGTERM), 0);
    std::optional<int> status = tool->wait_for(std::chrono::seconds(20), repo.path());

    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, -SIGTERM) << repo.read("../tool.err");
    state.expect_unchanged();
    expect_no_scratch_directory(repo);
}

// The processes working in the repository that are the tool's own (its watchdog, once the tool
// is gone), by their command line.
std::vector<int> tool_processes_in(const std::string& directory)
{
    std::vector<int> found;
    for (int pid : processes_working_in(directory)) {
        if (read_file("/proc/" + std::to_string(pid) + "/cmdline").rfind("git-varn-format", 0) == 0) {
            found.push_back(pid);
        }
    }
    return found;
}

// HEAD has moved and the two-tree update is about to start when the signal comes: the update
// runs to its end, the index and the working tree follow HEAD, and the run ends by the signal
// only once it has said what it changed. Killed outright, the tool cannot say it, but the Git
// command it started is left to finish, not ended by the tool's watchdog.
TEST(EachCommitRefusals, AnInterruptDuringTheMoveEndsTheRunOnceTheMoveIsDone)
{
    struct Case {
        int signal_number;
        bool told;
    };
    for (const Case& row : {Case{SIGINT, true}, Case{SIGTERM, true}, Case{SIGHUP, true}, Case{SIGKILL, false}}) {
        SCOPED_TRACE(strsignal(row.signal_number));
        TempRepo repo;
        make_diverged(repo);
        std::string tip = trimmed(repo.git({"rev-parse", "HEAD"}).out);
        Handshake update(repo, "read-tree");
        ToolRun held;
        put_fake_git_on_path(repo, held, "read-tree", update.hold_action());
        ChildRequest request;
        request.words = {"git-varn-format", "--each-commit", "main"};
        request.directory = repo.path();
        request.environment = repo.environment(held);
        BackgroundChild tool(request, repo.root() + "/tool.out", repo.root() + "/tool.err");
        ASSERT_TRUE(update.arrived()) << "the run never reached the two-tree update: " << repo.read("../tool.err");

        ASSERT_EQ(kill(tool.pid(), row.signal_number), 0);
        std::optional<int> status;
        if (!row.told) {
            // The watchdog has done what it does once the tool is gone.
            status = tool.wait();
            EXPECT_TRUE(wait_until([&] { return tool_processes_in(repo.path()).empty(); }));
        }
        update.release();
        if (row.told) {
            status = tool.wait_for(std::chrono::seconds(60), repo.path());
        }
        EXPECT_TRUE(wait_until([&] { return processes_working_in(repo.path()).empty(); }))
            << "still running:\n" << describe_processes(processes_working_in(repo.path()));

        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, -row.signal_number);
        std::string out = repo.read("../tool.out");
        EXPECT_EQ(out.find("changed commits:\n") == 0, row.told) << out;
        EXPECT_EQ(out.find("HEAD was " + tip.substr(0, 7) + "; to undo: git reset --keep ORIG_HEAD\n") !=
                      std::string::npos,
                  row.told)
            << out;
        EXPECT_NE(trimmed(repo.git({"rev-parse", "HEAD"}).out), tip);
        EXPECT_EQ(trimmed(repo.git({"rev-parse", "ORIG_HEAD"}).out), tip);
        EXPECT_EQ(repo.git({"status", "--porcelain"}).out, "");
        EXPECT_EQ(repo.read("a.c"), numbered(10, {{2, "int g2;"}}));
    }
}

}  // namespace
}  // namespace gvf::testing
