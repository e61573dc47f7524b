// Interrupts end to end: a run stopped by SIGTERM, SIGINT or SIGHUP while the formatter works
// ends by that same signal, leaves no temporary index (or lock) behind, leaves no child running,
// and has changed neither the user's index nor the working tree.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"
#include "trees/temporary_index.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace gvf::testing {
namespace {

const std::string k_bad = "int a;\nint b;  \n";

TEST(Interrupts, SignalEndsTheRunAndItsChildrenAndLeavesNothingBehind)
{
    struct Case {
        std::string name;
        int signal_number;
        std::vector<std::string> args;
        int files = 3;  // with enough of them the children are started on threads of their own
    };
    const std::vector<Case> cases = {
        {"SIGTERM, working tree", SIGTERM, {}},
        {"SIGINT, working tree", SIGINT, {}},
        {"SIGHUP, working tree", SIGHUP, {}},
        {"SIGQUIT, working tree", SIGQUIT, {}},
        {"SIGTERM, staged", SIGTERM, {"--staged"}},
        {"SIGINT, two commits", SIGINT, {"--diff", "HEAD~1", "HEAD"}},
        {"SIGTERM, several files formatting at once", SIGTERM, {"--jobs=3"}},
        {"SIGTERM, many files formatting at once", SIGTERM, {"--jobs=3"}, 40},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> names;
        for (int i = 0; i < row.files; ++i) {
            std::string name(1, static_cast<char>('a' + i % 26));
            name.append(std::to_string(i / 26)).append(".c");
            names.push_back(std::move(name));
        }
        TempRepo repo;
        for (const std::string& name : names) {
            repo.write(name, "int a;\nint b;\n");
        }
        repo.commit_all();
        for (const std::string& name : names) {
            repo.write(name, k_bad);
        }
        repo.git({"add", "-A"});
        if (row.args.size() == 3) {
            repo.commit_all();
        }
        UserIndexCheck index(repo);
        // Every formatting call announces itself and then waits for a release that never comes.
        Handshake formatter(repo, "formatter");
        ToolRun held;
        formatter.hold_formatter(held);
        ChildRequest request;
        // The tool itself, not through `git`, so that the signal reaches it alone.
        request.words = {"git-varn-format"};
        request.words.insert(request.words.end(), row.args.begin(), row.args.end());
        // One file at a time unless the row says otherwise, so that one formatter is under way.
        if (std::find(row.args.begin(), row.args.end(), "--jobs=3") == row.args.end()) {
            request.words.push_back("--jobs=1");
        }
        request.directory = repo.path();
        request.environment = repo.environment(held);
        BackgroundChild tool(request, repo.root() + "/tool.out", repo.root() + "/tool.err");
        bool formatting = formatter.arrived();

        ASSERT_EQ(kill(tool.pid(), row.signal_number), 0);
        std::optional<int> status = tool.wait_for(std::chrono::seconds(20), repo.path());

        ASSERT_TRUE(formatting) << "the run never reached the formatter: " << repo.read("../tool.err");
        ASSERT_TRUE(status.has_value()) << "the run did not end after the signal";
        EXPECT_EQ(*status, -row.signal_number) << repo.read("../tool.err");
        // The tool reaps the children it ends; a child it missed would still be working in the repository.
        bool none_left =
            wait_until([&] { return processes_working_in(repo.path()).empty(); }, std::chrono::seconds(5));
        EXPECT_TRUE(none_left) << processes_working_in(repo.path()).size() << " processes still running";
        std::size_t calls = formatting_calls(repo).size();
        EXPECT_LE(calls, row.args == std::vector<std::string>{"--jobs=3"} ? 3U : 1U);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(formatting_calls(repo).size(), calls) << "a formatter started after the run ended";
        for (const std::string& name : names) {
            EXPECT_EQ(repo.read(name), k_bad) << name;
        }
        index.expect_untouched();
        expect_no_scratch_directory(repo);
    }
}

TEST(Interrupts, LockOfAGitChildStoppedBeforeItCouldCleanUpIsRemoved)
{
    TempRepo repo;
    repo.write("a.c", "int a;\nint b;\n");
    repo.commit_all();
    repo.write("a.c", k_bad);
    repo.git({"add", "a.c"});
    UserIndexCheck index(repo);
    // A `git` ahead of the real one: the Git command that fills the temporary index of the hunk
    // selection takes its lock and is then stopped with no handler of its own, as a real one is
    // when the signal comes between its creating the lock and its installing its handlers.
    ToolRun run;
    put_fake_git_on_path(repo, run, "read-tree", ": > \"$GIT_INDEX_FILE.lock\"; exec sleep 60");
    ChildRequest request;
    request.words = {"git-varn-format", "-p"};
    request.directory = repo.path();
    request.environment = repo.environment(run);
    BackgroundChild tool(request, repo.root() + "/tool.out", repo.root() + "/tool.err");
    bool locked = wait_until([&] { return repo.exists(k_temporary_index + ".lock"); });

    ASSERT_EQ(kill(tool.pid(), SIGTERM), 0);
    std::optional<int> status = tool.wait_for(std::chrono::seconds(20), repo.path());

    ASSERT_TRUE(locked) << repo.read("../tool.err");
    ASSERT_TRUE(status.has_value()) << "the run did not end after the signal";
    EXPECT_EQ(*status, -SIGTERM);
    EXPECT_TRUE(wait_until([&] { return processes_working_in(repo.path()).empty(); }, std::chrono::seconds(5)));
    index.expect_untouched();
    expect_no_temporary_index(repo);
}

}  // namespace
}  // namespace gvf::testing
