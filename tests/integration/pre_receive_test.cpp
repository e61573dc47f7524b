// The server's hook of contrib/, behind real pushes to a local bare repository: formatted
// pushes go in, unformatted ones are rejected naming their files, tags and deletions pass
// unchecked, a new branch (or a forced push) is checked from its merge base with the default
// branch, and with varnFormat.hookCheckout the check runs in a checkout of the pushed files,
// which is removed afterwards, also when the hook is interrupted.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace gvf::testing {
namespace {

namespace fs = std::filesystem;

const std::string k_server = "../server.git";

class PreReceive : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_repo.git({"init", "-q", "--bare", "-b", "main", m_repo.path(k_server)});
        fs::copy_file(TempRepo::source_dir() + "/contrib/pre-receive", m_repo.path(k_server + "/hooks/pre-receive"));
        m_repo.git({"remote", "add", "origin", m_repo.path(k_server)});
        fs::create_directories(m_repo.path("../tmp"));
    }

    // `git push -q origin ARGS...`, with the variables of `run` (which reach the hook).
    ChildRequest push_request(const std::vector<std::string>& args, ToolRun run = {})
    {
        run.env["TMPDIR"] = m_repo.path("../tmp");
        ChildRequest request;
        request.words = {"git", "push", "-q", "origin"};
        request.words.insert(request.words.end(), args.begin(), args.end());
        request.directory = m_repo.path();
        request.environment = m_repo.environment(run);
        return request;
    }

    ChildResult push(const std::vector<std::string>& args) { return run_child(push_request(args)); }

    std::string server_ref(const std::string& ref)
    {
        ChildResult result = m_repo.git({"--git-dir=" + m_repo.path(k_server), "rev-parse", "-q", "--verify", ref}, false);
        return result.status == 0 ? result.out : "";
    }

    std::string local_ref(const std::string& ref) { return m_repo.git({"rev-parse", ref}).out; }

    std::string short_id(const std::string& ref) { return split_lines(m_repo.git({"rev-parse", "--short", ref}).out)[0]; }

    bool scratch_left() const { return !fs::is_empty(m_repo.path("../tmp")); }

    // The first push: main with a formatted a.c, let in unchecked.
    void seed_main()
    {
        m_repo.write("a.c", "int a;\n");
        m_repo.commit_all("seed");
        ASSERT_EQ(push({"main"}).status, 0);
    }

    TempRepo m_repo;
};

TEST_F(PreReceive, AcceptsFormattedPushesRejectsTheOthersAndSkipsTagsAndDeletions)
{
    // The first push seeds the repository: there is nothing to compare with yet.
    m_repo.write("old.c", "int old;  \nint a;\n");
    m_repo.commit_all("seed");
    ChildResult seed = push({"main"});
    EXPECT_EQ(seed.status, 0) << seed.err;
    EXPECT_EQ(seed.err, "remote: pre-receive: refs/heads/main: not checked: the default branch main does not exist yet"
                        "        \n");
    std::string seeded = short_id("main");

    // An old badly formatted line stays out of the check; only the pushed lines count.
    m_repo.write("old.c", "int old;  \nint a;\nint b;\n");
    m_repo.commit_all("formatted");
    ChildResult formatted = push({"main"});
    EXPECT_EQ(formatted.status, 0) << formatted.err;
    EXPECT_NE(formatted.err.find("pre-receive: refs/heads/main: the lines changed since " + seeded + " are formatted"),
              std::string::npos)
        << formatted.err;
    EXPECT_EQ(server_ref("main"), local_ref("main"));
    EXPECT_FALSE(scratch_left());

    std::string accepted = local_ref("main");
    m_repo.write("sp ace.c", "int s;\n\tint t;\n");
    m_repo.write("new.c", "int n;  \n");
    m_repo.commit_all("unformatted");
    ChildResult unformatted = push({"main"});
    EXPECT_EQ(unformatted.status, 1);
    EXPECT_NE(unformatted.err.find("need formatting; the formatter would change them like this:"), std::string::npos)
        << unformatted.err;
    EXPECT_NE(unformatted.err.find("remote: diff --git a/new.c b/new.c"), std::string::npos) << unformatted.err;
    EXPECT_NE(unformatted.err.find("remote: diff --git a/sp ace.c b/sp ace.c"), std::string::npos) << unformatted.err;
    EXPECT_EQ(unformatted.err.find("old.c"), std::string::npos) << unformatted.err;
    EXPECT_NE(unformatted.err.find("pre-receive: push rejected: refs/heads/main (see above)."), std::string::npos);
    EXPECT_NE(unformatted.err.find("[remote rejected] main -> main (pre-receive hook declined)"), std::string::npos);
    EXPECT_EQ(server_ref("main"), accepted);

    // A tag of the unformatted commit, and the deletion of a branch, go in unchecked.
    m_repo.git({"tag", "-a", "-m", "release", "v1"});
    m_repo.git({"branch", "doomed", "main~1"});
    ASSERT_EQ(push({"doomed"}).status, 0);
    ChildResult tag_and_deletion = push({"v1", ":doomed"});
    EXPECT_EQ(tag_and_deletion.status, 0) << tag_and_deletion.err;
    EXPECT_EQ(tag_and_deletion.err, "");
    EXPECT_EQ(server_ref("v1"), local_ref("v1"));
    EXPECT_EQ(server_ref("doomed"), "");
    EXPECT_FALSE(scratch_left());
}

TEST_F(PreReceive, NewBranchesAndForcedPushesAreCheckedFromTheirMergeBase)
{
    m_repo.write("old.c", "int old;  \n");
    m_repo.commit_all("seed");
    ASSERT_EQ(push({"main"}).status, 0);
    m_repo.write("main.c", "int m;\n");
    m_repo.commit_all("main moves on");
    ASSERT_EQ(push({"main"}).status, 0);
    std::string base = short_id("main");

    // A branch that edits the file with the old bad line, with formatted lines of its own.
    m_repo.git({"checkout", "-q", "-b", "topic"});
    m_repo.write("old.c", "int old;  \nint t;\n");
    m_repo.commit_all("topic");
    ChildResult topic = push({"topic"});
    EXPECT_EQ(topic.status, 0) << topic.err;
    EXPECT_NE(topic.err.find("refs/heads/topic: the lines changed since its merge base with main (" + base +
                             ") are formatted"),
              std::string::npos)
        << topic.err;

    // Rewritten: its old tip is no ancestor of the new one, which is checked from the merge base
    // again, not from the old tip.
    m_repo.git({"reset", "-q", "--hard", "main"});
    m_repo.write("t.c", "\tint t;\n");
    m_repo.commit_all("topic again");
    ChildResult forced = push({"--force", "topic"});
    EXPECT_EQ(forced.status, 1);
    EXPECT_NE(forced.err.find("refs/heads/topic: the lines changed since its merge base with main (" + base +
                              ") need formatting"),
              std::string::npos)
        << forced.err;
    EXPECT_NE(forced.err.find("remote: +    int t;"), std::string::npos) << forced.err;
    EXPECT_EQ(forced.err.find("old.c"), std::string::npos) << forced.err;

    // A history that shares nothing with main is new in every line.
    m_repo.git({"checkout", "-q", "--orphan", "pages"});
    m_repo.git({"rm", "-q", "-r", "--cached", "."});
    fs::remove(m_repo.path("old.c"));
    fs::remove(m_repo.path("main.c"));
    fs::remove(m_repo.path("t.c"));
    m_repo.write("page.c", "int p;  \n");
    m_repo.commit_all("orphan");
    ChildResult orphan = push({"pages"});
    EXPECT_EQ(orphan.status, 1);
    EXPECT_NE(orphan.err.find("refs/heads/pages: the lines changed in its whole history (none of it is shared with "
                              "main) need formatting"),
              std::string::npos)
        << orphan.err;
    EXPECT_EQ(server_ref("pages"), "");
}

// Only the first push into a repository goes in unchecked. Once it has branches, a HEAD that
// names a branch that is not there lets no new branch in, and a detached HEAD is the default
// branch's commit.
TEST_F(PreReceive, NoNewBranchGoesInUncheckedOnceTheRepositoryHasBranches)
{
    ASSERT_NO_FATAL_FAILURE(seed_main());
    std::string base = short_id("main");
    m_repo.git({"checkout", "-q", "-b", "topic"});
    m_repo.write("a.c", "int a;\nint t;  \n");
    m_repo.commit_all("topic");

    m_repo.git({"--git-dir=" + m_repo.path(k_server), "symbolic-ref", "HEAD", "refs/heads/trunk"});
    ChildResult missing = push({"topic"});
    EXPECT_EQ(missing.status, 1) << missing.err;
    EXPECT_NE(missing.err.find("pre-receive: refs/heads/topic: could not be checked: the default branch trunk, which "
                               "HEAD names, does not exist"),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(server_ref("topic"), "");

    m_repo.git({"--git-dir=" + m_repo.path(k_server), "update-ref", "--no-deref", "HEAD", "main"});
    ChildResult detached = push({"topic"});
    EXPECT_EQ(detached.status, 1) << detached.err;
    EXPECT_NE(detached.err.find("refs/heads/topic: the lines changed since its merge base with HEAD (" + base +
                                ") need formatting"),
              std::string::npos)
        << detached.err;
    EXPECT_NE(detached.err.find("remote: +int t;"), std::string::npos) << detached.err;
    // The way out names the branch the check compared with.
    EXPECT_NE(detached.err.find("\"git varn-format --merge-base origin/HEAD\" formats"), std::string::npos)
        << detached.err;
    EXPECT_EQ(server_ref("topic"), "");
}

// A server checks pushes side by side: while one push's check is held at its formatter, another
// push is checked and let in.
TEST_F(PreReceive, TwoPushesAtOnceAreBothChecked)
{
    ASSERT_NO_FATAL_FAILURE(seed_main());
    m_repo.git({"checkout", "-q", "-b", "unformatted"});
    m_repo.write("u.c", "int u;  \n");
    m_repo.commit_all("unformatted");
    m_repo.git({"checkout", "-q", "-b", "formatted", "main"});
    m_repo.write("f.c", "int f;\n");
    m_repo.commit_all("formatted");

    Handshake formatter(m_repo, "formatter");
    ToolRun held;
    formatter.hold_formatter(held);
    BackgroundChild first(push_request({"unformatted"}, held), m_repo.root() + "/first.out",
                          m_repo.root() + "/first.err");
    ASSERT_TRUE(formatter.arrived()) << m_repo.read("../first.err");
    ChildResult second = push({"formatted"});
    formatter.release();
    std::optional<int> first_status = first.wait_for(std::chrono::seconds(60), m_repo.root());

    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("refs/heads/formatted: the lines changed since its merge base with main"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(second.err.find("waiting"), std::string::npos) << second.err;
    EXPECT_EQ(server_ref("formatted"), local_ref("formatted"));
    ASSERT_TRUE(first_status.has_value()) << "the held push did not end";
    EXPECT_EQ(*first_status, 1) << m_repo.read("../first.err");
    EXPECT_NE(m_repo.read("../first.err").find("remote: diff --git a/u.c b/u.c"), std::string::npos)
        << m_repo.read("../first.err");
    EXPECT_EQ(server_ref("unformatted"), "");
    EXPECT_FALSE(scratch_left());
}

// The project's ignore file lies in the pushed tree: only a checkout of it lets the formatter
// find it.
TEST_F(PreReceive, ACheckoutOfThePushedFilesFindsTheProjectsSettingsAndIsRemoved)
{
    m_repo.write(".varn-format-ignore", "vendor/*\n");
    ASSERT_NO_FATAL_FAILURE(seed_main());
    m_repo.write("vendor/lib.c", "int lib;  \n");
    m_repo.commit_all("vendored");

    ChildResult without_checkout = push({"main"});
    EXPECT_EQ(without_checkout.status, 1);
    EXPECT_NE(without_checkout.err.find("remote: diff --git a/vendor/lib.c b/vendor/lib.c"), std::string::npos)
        << without_checkout.err;

    m_repo.git({"--git-dir=" + m_repo.path(k_server), "config", "varnFormat.hookCheckout", "true"});
    ChildResult with_checkout = push({"main"});
    EXPECT_EQ(with_checkout.status, 0) << with_checkout.err;
    EXPECT_EQ(server_ref("main"), local_ref("main"));
    EXPECT_FALSE(scratch_left());

    m_repo.write("b.c", "int b;  \n");
    m_repo.commit_all("unformatted");
    ChildResult unformatted = push({"main"});
    EXPECT_EQ(unformatted.status, 1);
    EXPECT_NE(unformatted.err.find("remote: diff --git a/b.c b/b.c"), std::string::npos) << unformatted.err;
    EXPECT_FALSE(scratch_left());
}

// A pushed tree is someone else's content: a symbolic link in it must not hand the formatter a
// file outside the checkout, and a path that climbs out of it must not be written at all.
TEST_F(PreReceive, PushedLinksAndPathsStayInsideTheCheckout)
{
    ASSERT_NO_FATAL_FAILURE(seed_main());
    m_repo.git({"--git-dir=" + m_repo.path(k_server), "config", "varnFormat.hookCheckout", "true"});

    // Followed, the link would make the formatter ignore every file.
    m_repo.write("../outside-ignore", "*.c\n");
    fs::create_symlink(m_repo.path("../outside-ignore"), m_repo.path(".varn-format-ignore"));
    m_repo.write("b.c", "int b;  \n");
    m_repo.commit_all("a link out");
    ChildResult linked = push({"main"});
    EXPECT_EQ(linked.status, 1) << linked.err;
    EXPECT_NE(linked.err.find("remote: diff --git a/b.c b/b.c"), std::string::npos) << linked.err;
    EXPECT_EQ(m_repo.read("../outside-ignore"), "*.c\n");
    EXPECT_FALSE(scratch_left());

    // A tree whose entry ".." holds a file: Git refuses to write it, and the push is refused.
    std::string blob = split_lines(git_with_env(m_repo, {}, {"hash-object", "-w", "--stdin"}, "int x;\n").out)[0];
    ChildResult inner = git_with_env(m_repo, {}, {"mktree"}, "100644 blob " + blob + "\tescaped.c\n");
    ChildResult tree = git_with_env(m_repo, {}, {"mktree"},
                                    "040000 tree " + split_lines(inner.out)[0] + "\t..\n100644 blob " + blob + "\ta.c\n");
    ASSERT_EQ(tree.status, 0) << tree.err;
    std::string climbing =
        split_lines(m_repo.git({"commit-tree", "-p", "main~1", "-m", "climbs", split_lines(tree.out)[0]}).out)[0];
    ChildResult refused = push({climbing + ":refs/heads/climbing"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("pre-receive: refs/heads/climbing: could not be checked: its files could not be "
                               "checked out"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(server_ref("climbing"), "");
    EXPECT_FALSE(fs::exists(m_repo.path("../tmp/escaped.c")));
    EXPECT_FALSE(scratch_left());
}

TEST_F(PreReceive, AnInterruptedCheckRemovesItsCheckout)
{
    ASSERT_NO_FATAL_FAILURE(seed_main());
    std::string old = split_lines(local_ref("main"))[0];
    m_repo.write("a.c", "int a;  \n");
    m_repo.commit_all("unformatted");
    // Its objects reach the server the way that runs no hook.
    m_repo.git({"--git-dir=" + m_repo.path(k_server), "fetch", "-q", m_repo.path(), "main:refs/heads/pending"});
    std::string pushed = split_lines(local_ref("main"))[0];
    m_repo.git({"--git-dir=" + m_repo.path(k_server), "config", "varnFormat.hookCheckout", "true"});

    // The hook as Git runs it: in the repository directory, the pushed refs on its input.
    m_repo.write("../refs", old + " " + pushed + " refs/heads/main\n");
    int input = open(m_repo.path("../refs").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(input, 0);
    Handshake formatter(m_repo, "formatter");
    ToolRun held;
    formatter.hold_formatter(held);
    held.env["TMPDIR"] = m_repo.path("../tmp");
    ChildRequest request;
    request.words = {"hooks/pre-receive"};
    request.directory = m_repo.path(k_server);
    request.environment = m_repo.environment(held);
    BackgroundChild hook(request, m_repo.root() + "/hook.out", m_repo.root() + "/hook.err", input);
    close(input);
    ASSERT_TRUE(formatter.arrived()) << m_repo.read("../hook.err");
    EXPECT_TRUE(scratch_left());

    ASSERT_EQ(kill(hook.pid(), SIGTERM), 0);
    std::optional<int> status = hook.wait_for(std::chrono::seconds(30), m_repo.root());
    ASSERT_TRUE(status.has_value()) << "the hook did not end";
    EXPECT_EQ(*status, -SIGTERM) << m_repo.read("../hook.err");
    EXPECT_FALSE(scratch_left());
    EXPECT_EQ(processes_working_in(m_repo.root()), std::vector<int>{});
}

}  // namespace
}  // namespace gvf::testing
