// Children that always end: waits that cannot be fooled by an inherited SIGCHLD setting, and
// interrupts that end formatters which ignore them, and the children of wrapper scripts.

#include "commands/fd.hpp"
#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gvf::testing {
namespace {

void write_script(const std::string& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

// `text` in single quotes, for a shell script.
std::string quoted(const std::string& text)
{
    std::string result = "'";
    result += text;
    result += '\'';
    return result;
}

// Each file committed clean, then given a trailing blank that is staged.
void make_change(TempRepo& repo, const std::vector<std::string>& names = {"a.c"})
{
    for (const std::string& name : names) {
        repo.write(name, "int a;\n");
    }
    repo.commit_all();
    for (const std::string& name : names) {
        repo.write(name, "int a;  \n");
    }
    repo.git({"add", "-A"});
}

// Git itself cannot wait with SIGCHLD ignored, so the tool is started directly, as a parent that
// ignores SIGCHLD might start it.
ChildResult run_tool_with_sigchld_ignored(const TempRepo& repo, const std::vector<std::string>& args)
{
    ChildRequest request;
    request.words = {"git-varn-format"};
    request.words.insert(request.words.end(), args.begin(), args.end());
    request.directory = repo.path();
    request.environment = repo.environment(ToolRun{});
    request.ignored_signals = {SIGCHLD};
    return run_child(request);
}

TEST(Children, AnIgnoredSigchldHandedOnFoolsNoWait)
{
    TempRepo repo;
    make_change(repo);

    ChildResult failing = run_tool_with_sigchld_ignored(repo, {"--style=fail", "--diff"});
    EXPECT_EQ(failing.status, 2) << failing.out;
    EXPECT_EQ(failing.out, "");
    EXPECT_EQ(failing.err, "varn-format: invalid style: fail\nerror: `varn-format --style=fail --lines=1:1 --assume-filename=a.c` failed\n");

    ChildResult applied = run_tool_with_sigchld_ignored(repo, {});
    EXPECT_EQ(applied.status, 1) << applied.err;
    EXPECT_EQ(repo.read("a.c"), "int a;\n");
}

// A formatter that ignores the signals the tool passes on, and one run through a wrapper that
// does not `exec` it, both end with the run; nothing is left working in the repository.
TEST(Children, AnInterruptEndsFormattersThatIgnoreItAndTheirChildren)
{
    struct Case {
        std::string name;
        std::string formatter;  // the script's body; "ARRIVED" is replaced by the handshake's file
        int interrupts;
    };
    const std::vector<Case> cases = {
        {"formatter ignoring SIGINT and SIGTERM", "trap '' INT TERM\n: > ARRIVED\nwhile :; do sleep 1; done\n", 1},
        {"a second interrupt ends it at once", "trap '' INT TERM\n: > ARRIVED\nwhile :; do sleep 1; done\n", 2},
        {"wrapper that does not exec the formatter", "STAND_IN \"$@\"\n", 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        make_change(repo);
        UserIndexCheck index(repo);
        Handshake formatter(repo, "formatter");
        ToolRun run;
        formatter.hold_formatter(run);
        std::string body = row.formatter;
        std::string arrived = quoted(repo.root() + "/formatter.arrived");
        std::string stand_in = quoted(TempRepo::stand_in_dir() + "/varn-format");
        for (auto [token, value] : {std::pair<std::string, std::string>{"ARRIVED", arrived}, {"STAND_IN", stand_in}}) {
            for (std::size_t at = body.find(token); at != std::string::npos; at = body.find(token)) {
                body.replace(at, token.size(), value);
            }
        }
        // The ignore-list query goes to the stand-in; only formatting calls meet the script.
        write_script(repo.root() + "/formatter.sh",
                     "if [ \"$1\" = -list-ignored ]; then exit 0; fi\n" + body);
        ChildRequest request;
        request.words = {"git-varn-format", "--binary=" + repo.root() + "/formatter.sh"};
        request.directory = repo.path();
        request.environment = repo.environment(run);
        BackgroundChild tool(request, repo.root() + "/tool.out", repo.root() + "/tool.err");
        ASSERT_TRUE(formatter.arrived()) << repo.read("../tool.err");

        for (int i = 0; i < row.interrupts; ++i) {
            ASSERT_EQ(kill(tool.pid(), SIGINT), 0);
        }
        std::optional<int> status = tool.wait_for(std::chrono::seconds(30), repo.path());

        ASSERT_TRUE(status.has_value()) << "the run did not end after the interrupt";
        EXPECT_EQ(*status, -SIGINT) << repo.read("../tool.err");
        EXPECT_TRUE(wait_until([&] { return processes_working_in(repo.path()).empty(); }, std::chrono::seconds(5)))
            << processes_working_in(repo.path()).size() << " processes still running";
        EXPECT_EQ(repo.read("a.c"), "int a;  \n");
        index.expect_untouched();
    }
}

// After one file fails, the formatters still running are ended together: each gets SIGTERM while
// the others still run. Each one here, on SIGTERM, waits until all three have had theirs before
// it ends; ended one after another, only the last would see the others' and end by itself.
TEST(Children, AFailureEndsTheRunningFormattersAsOneSet)
{
    TempRepo repo;
    make_change(repo, {"a.c", "b.c", "c.c", "d.c"});
    const std::string ready = quoted(repo.root() + "/ready");
    const std::string terms = quoted(repo.root() + "/terms");
    const std::string ended = quoted(repo.root() + "/ended");
    // a.c fails once the three others are running and have set their traps.
    write_script(repo.root() + "/formatter.sh",
                 "eval \"name=\\${$#}\"; name=${name#--assume-filename=}\n"
                 "if [ \"$1\" = -list-ignored ]; then exit 0; fi\n"
                 "count() { if [ -e \"$1\" ]; then wc -l < \"$1\"; else echo 0; fi; }\n"
                 "if [ \"$name\" = a.c ]; then\n"
                 "    while [ $(count " + ready + ") -lt 3 ]; do sleep 0.01; done\n"
                 "    echo \"cannot format a.c\" >&2; exit 1\n"
                 "fi\n"
                 "trap 'echo \"$name\" >> " + terms + "; while [ $(count " + terms + ") -lt 3 ]; do sleep 0.01; done; "
                 "echo \"$name\" >> " + ended + "; exit 0' TERM\n"
                 "echo \"$name\" >> " + ready + "\n"
                 "while :; do sleep 0.05; done\n");
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({"--binary=" + repo.root() + "/formatter.sh", "--jobs=4"});

    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "cannot format a.c\nerror: `" + repo.root() + "/formatter.sh --lines=1:1 --assume-filename=a.c` failed\n");
    std::vector<std::string> ended_names = split_lines(read_file(repo.root() + "/ended"));
    std::sort(ended_names.begin(), ended_names.end());
    EXPECT_EQ(ended_names, (std::vector<std::string>{"b.c", "c.c", "d.c"}));
    EXPECT_EQ(repo.read("b.c"), "int a;  \n");
    index.expect_untouched();
}

// A clean or smudge filter may ask for a pass-phrase on the terminal. The Git children that run
// filters stay in the terminal's foreground group with the tool, so the question reaches the
// user instead of stopping the filter (and the run) for reading from the background.
TEST(Children, AFilterThatAsksOnTheTerminalIsAnswered)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        int status;
        bool filters_run;  // the staged content is read and stored as Git keeps it: no filter runs
    };
    const std::vector<Case> cases = {
        {"working tree, shown", {"--diff"}, 1, true},
        {"staged, shown", {"--staged", "--diff"}, 1, false},
        {"working tree, applied", {}, 1, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        const std::string asked = quoted(repo.root() + "/asked");
        // Without a terminal (the test's own commits) the filter only passes the content on.
        const std::string ask = "{ read answer < /dev/tty && echo \"$answer\" >> " + asked + "; } 2>/dev/null; cat";
        repo.git({"config", "filter.ask.clean", ask});
        repo.git({"config", "filter.ask.smudge", ask});
        repo.write(".gitattributes", "*.c filter=ask\n");
        make_change(repo);
        UserIndexCheck index(repo);

        int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(master, 0);
        commands::Fd terminal_master(master);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        std::string answers;
        for (int i = 0; i < 40; ++i) {
            answers += "yes\n";
        }
        ASSERT_EQ(write(master, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
        ChildRequest request;
        request.words = {"git-varn-format"};
        request.words.insert(request.words.end(), row.args.begin(), row.args.end());
        request.directory = repo.path();
        request.environment = repo.environment(ToolRun{});
        request.terminal = ptsname(master);
        BackgroundChild tool(request, repo.root() + "/tool.out", repo.root() + "/tool.err");

        std::optional<int> status = tool.wait_for(std::chrono::seconds(20), repo.path());

        ASSERT_TRUE(status.has_value()) << "the run did not end: a filter was stopped on the terminal";
        EXPECT_EQ(*status, row.status) << repo.read("../tool.err");
        EXPECT_EQ(read_file(repo.root() + "/asked") != "", row.filters_run);
        EXPECT_EQ(repo.read("a.c"), row.args.empty() ? "int a;\n" : "int a;  \n");
        index.expect_untouched();
    }
}

// A run killed outright (SIGKILL, to its process group as `timeout -s KILL` sends it, or to the
// tool alone) cannot end its children itself; its watchdog does, formatters that would wait for
// ever and a wrapper's own children among them, and removes the temporary index.
TEST(Children, ARunKilledOutrightLeavesNoChildAndNoTemporaryIndex)
{
    struct Case {
        std::string name;
        bool whole_group;
        bool wrapper;  // the formatter is a script that runs the stand-in without `exec`
        int files;     // enough of them, and the children are started on threads of their own
    };
    const std::vector<Case> cases = {
        {"the tool's process group", true, false, 3},
        {"the tool alone", false, false, 3},
        {"the tool's process group, a wrapper that does not exec", true, true, 3},
        {"the tool's process group, many files", true, false, 40},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> names;
        for (int i = 0; i < row.files; ++i) {
            names.push_back(std::to_string(i) + ".c");
        }
        TempRepo repo;
        make_change(repo, names);
        UserIndexCheck index(repo);
        // Every formatting call announces itself and waits for a release that never comes.
        Handshake formatter(repo, "formatter");
        ToolRun run;
        formatter.hold_formatter(run);
        ChildRequest request;
        request.words = {"git-varn-format", "--jobs=3"};
        if (row.wrapper) {
            write_script(repo.root() + "/formatter.sh", quoted(TempRepo::stand_in_dir() + "/varn-format") + " \"$@\"\n");
            request.words.push_back("--binary=" + repo.root() + "/formatter.sh");
        }
        request.directory = repo.path();
        request.environment = repo.environment(run);
        BackgroundChild tool(request, repo.root() + "/tool.out", repo.root() + "/tool.err");
        // All three formatters run: a child that the tool has started is known to the watchdog,
        // but one killed while it starts a child cannot say so any more.
        bool formatting = wait_until([&] { return split_lines(read_file(repo.root() + "/formatter.arrived")).size() == 3; });

        ASSERT_EQ(kill(row.whole_group ? -tool.pid() : tool.pid(), SIGKILL), 0);
        std::optional<int> status = tool.wait_for(std::chrono::seconds(20), repo.path());

        ASSERT_TRUE(formatting) << "the run never reached the formatter: " << repo.read("../tool.err");
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, -SIGKILL);
        EXPECT_TRUE(wait_until([&] { return processes_working_in(repo.path()).empty(); }, std::chrono::seconds(20)))
            << "still running:\n" << describe_processes(processes_working_in(repo.path()));
        EXPECT_TRUE(wait_until([&] { return !repo.exists(k_temporary_index) && !repo.exists(k_temporary_index + ".lock"); },
                               std::chrono::seconds(20)));
        for (const std::string& name : names) {
            EXPECT_EQ(repo.read(name), "int a;  \n") << name;
        }
        index.expect_untouched();
    }
}

// A formatter that leaves a child of its own running, holding its output open (a server it
// starts, say), keeps no run waiting: once the formatter has ended, what it wrote is its output,
// and what is left of its process group is ended. The ignore-list query is such a call too.
TEST(Children, AFormattersBackgroundChildKeepsNoRunWaiting)
{
    struct Mode {
        std::string name;
        std::vector<std::string> args;
        bool commit_the_change;
    };
    const std::vector<Mode> modes = {
        {"working tree", {"--diff"}, false},
        {"staged", {"--staged", "--diff"}, false},
        {"two commits", {"--diff", "HEAD~1", "HEAD"}, true},
    };
    for (const Mode& mode : modes) {
        for (const char* jobs : {"--jobs=1", "--jobs=3"}) {
            SCOPED_TRACE(mode.name + ", " + jobs);
            TempRepo repo;
            make_change(repo);
            if (mode.commit_the_change) {
                repo.commit_all();
            }
            UserIndexCheck index(repo);
            ToolRun run;
            run.env["VARN_FORMAT_BACKGROUND_CHILD"] = "1";
            ChildRequest request;
            request.words = {"git-varn-format", jobs};
            request.words.insert(request.words.end(), mode.args.begin(), mode.args.end());
            request.directory = repo.path();
            request.environment = repo.environment(run);
            BackgroundChild tool(request, repo.root() + "/tool.out", repo.root() + "/tool.err");

            std::optional<int> status = tool.wait_for(std::chrono::seconds(20), repo.path());

            ASSERT_TRUE(status.has_value()) << "the run waited for the formatter's background child";
            EXPECT_EQ(*status, 1) << repo.read("../tool.err");
            EXPECT_EQ(diff_changes(repo.read("../tool.out")), (std::vector<std::string>{"-int a;  ", "+int a;"}));
            EXPECT_EQ(repo.read("../tool.err"), "");
            EXPECT_TRUE(wait_until([&] { return processes_working_in(repo.path()).empty(); }, std::chrono::seconds(10)))
                << "still running:\n" << describe_processes(processes_working_in(repo.path()));
            index.expect_untouched();
        }
    }
}

}  // namespace
}  // namespace gvf::testing
