/*
 * Helpers that tests share for running the tool and git, checking what a run leaves in the
 * repository, and steering a run from outside. Requests are built from a ToolRun, whose variables
 * the repository turns into the child's environment, so changes to the run must come before the
 * request is built. To stop a run at a chosen moment, a test can put a wrapper script in front of
 * git and have it wait on a Handshake, a pair of marker files through which the two processes
 * signal each other.
 */
#include "support/run_checks.hpp"

#include "trees/scratch_directory.hpp"
#include "trees/temporary_index.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace gvf::testing {

const std::string k_undo_line = "to undo: git varn-format --undo\n";

const std::string k_temporary_index = ".git/" + std::string(trees::k_temp_index_basename);

std::vector<std::string> run_files_named(const TempRepo& repo, std::string_view basename, std::string_view ending)
{
    std::vector<std::string> names;
    std::error_code error;
    // Looks only at entries directly in .git. With the error code, a directory that cannot be
    // opened gives an empty list instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(repo.path(".git"), error)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(basename) && name.ends_with(ending)) {
            names.push_back(name);
        }
    }
    return names;
}

void expect_no_temporary_index(const TempRepo& repo)
{
    // Comparing with an empty list, rather than asking whether it is empty, makes the failure
    // message show the names left over.
    EXPECT_EQ(run_files_named(repo, trees::k_temp_index_basename), std::vector<std::string>{})
        << "a temporary index or its lock was left behind";
}

// Searches the whole repository, .git included, for the marker at any position in a file or
// directory name.
std::vector<std::string> stray_files(const TempRepo& repo)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(repo.path())) {
        std::string name = entry.path().filename().string();
        if (name.find(".varn-format-") != std::string::npos) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

// Only builds the request. The environment is taken from run now, so the fake git or a formatter
// hold must be set up first.
ChildRequest tool_request(const TempRepo& repo, const ToolRun& run, const std::vector<std::string>& args)
{
    ChildRequest request;
    request.words = {"git-varn-format"};
    request.words.insert(request.words.end(), args.begin(), args.end());
    request.directory = repo.path();
    request.environment = repo.environment(run);
    return request;
}

const std::string k_scratch_directory = ".git/" + std::string(trees::k_scratch_basename);

void expect_no_scratch_directory(const TempRepo& repo)
{
    EXPECT_EQ(run_files_named(repo, trees::k_scratch_basename), std::vector<std::string>{})
        << "the scratch directory was left behind";
}

// The content is read through the member m_index_path, because the parameter has been moved from
// by then; m_index_path must therefore be declared before m_before.
UserIndexCheck::UserIndexCheck(const TempRepo& repo, std::string index_path)
    : m_repo(repo), m_index_path(std::move(index_path)), m_before(repo.read(m_index_path))
{
}

void UserIndexCheck::expect_untouched() const
{
    EXPECT_EQ(m_repo.read(m_index_path), m_before) << "the user's index " << m_index_path << " changed";
    expect_no_temporary_index(m_repo);
}

// Makes a file of count lines: numbered(3, {{2, "x"}}) gives "int v1;", "x" and "int v3;", each
// ending in a newline. Numbers outside 1 to count have no effect, and of two entries for one line
// the later wins.
std::string numbered(int count, const std::vector<std::pair<int, std::string>>& replaced)
{
    std::string text;
    for (int line = 1; line <= count; ++line) {
        std::string content = "int v" + std::to_string(line) + ";";
        for (const auto& [number, replacement] : replaced) {
            if (number == line) {
                content = replacement;
            }
        }
        text += content + "\n";
    }
    return text;
}

// Blank lines are kept and a last line without a newline counts, but a final newline adds no empty
// line: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> formatting_calls(const TempRepo& repo)
{
    std::vector<std::string> calls;
    for (const std::string& line : split_lines(repo.formatter_log())) {
        // Leaves out the calls that only query the formatter, so tests can count those that
        // format.
        if (line.rfind("-list-ignored", 0) != 0 && line != "--version") {
            calls.push_back(line);
        }
    }
    return calls;
}

// Keeps the added and removed lines in order with their sign, such as "-int v2;", and drops
// context, hunk and file header lines.
std::vector<std::string> diff_changes(const std::string& diff)
{
    std::vector<std::string> changes;
    for (const std::string& line : split_lines(diff)) {
        bool header = line.rfind("--- ", 0) == 0 || line.rfind("+++ ", 0) == 0;
        if (!header && !line.empty() && (line[0] == '-' || line[0] == '+')) {
            changes.push_back(line);
        }
    }
    return changes;
}

ChildResult git_with_env(const TempRepo& repo, const std::map<std::string, std::string>& env,
                         const std::vector<std::string>& args, const std::string& input)
{
    ToolRun run;
    run.env = env;
    ChildRequest request;
    request.words = {"git"};
    request.words.insert(request.words.end(), args.begin(), args.end());
    request.directory = repo.path();
    request.environment = repo.environment(run);
    request.input = input;
    ChildResult result = run_child(request);
    // A failing git fails the test but the result is still returned. The check for empty arguments
    // guards front(), which needs an element.
    EXPECT_EQ(result.status, 0) << "git " << (args.empty() ? "" : args.front()) << ": " << result.err;
    return result;
}

// Without -w, hash-object only computes the id and stores no object, so the repository stays
// unchanged.
std::string blob_id(const TempRepo& repo, const std::string& content)
{
    std::string id = git_with_env(repo, {}, {"hash-object", "--stdin"}, content).out;
    while (!id.empty() && id.back() == '\n') {
        id.pop_back();
    }
    return id;
}

// The first matching line counts. An empty string can mean either a missing line or an empty
// value.
std::string verbose_value(const std::string& out, const std::string& name)
{
    for (const std::string& line : split_lines(out)) {
        if (line.rfind(name + ": ", 0) == 0) {
            return line.substr(name.size() + 2);
        }
    }
    return "";
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero timeout. The timeout does not interrupt a condition that is itself slow.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void put_fake_git_on_path(const TempRepo& repo, ToolRun& run, const std::string& trigger, const std::string& action,
                          FakeGitTurn turn)
{
    ToolRun plain;
    std::string search_path;
    // The search path of an ordinary run, used below when this run sets no PATH of its own.
    for (const std::string& entry : repo.environment(plain)) {
        if (entry.rfind("PATH=", 0) == 0) {
            search_path = entry.substr(5);
        }
    }
    ChildRequest query;
    query.words = {"git", "--exec-path"};
    query.directory = repo.path();
    query.environment = repo.environment(plain);
    std::string exec_path = run_child(query).out;
    // The script calls the real git by its full path; a plain "git" would find the script again.
    // The cut removes the newline after the printed directory.
    std::string real_git = exec_path.substr(0, exec_path.find('\n')) + "/git";
    std::string directory = repo.root() + "/fake-git-bin";
    std::filesystem::create_directories(directory);
    // Before: the action runs, then control falls out of the case to the final exec. After: git
    // runs first, its status is saved, and the script exits with it, so git does not run a second
    // time.
    std::string triggered = turn == FakeGitTurn::before
                                ? "        " + action + "\n"
                                : "        '" + real_git + "' \"$@\"; status=$?\n        " + action + "\n" +
                                      "        exit $status\n";
    // The spaces around the arguments make the trigger match whole words: "commit" matches "git
    // commit -m x" but not "git commit-tree". An empty trigger matches every call. The trigger
    // stands in single quotes, so it must not contain one. The temporary stream closes at the end
    // of this statement, before the script can be run.
    std::ofstream(directory + "/git") << "#!/bin/sh\n"
                                         "case \" $* \" in\n"
                                         "    " + (trigger.empty() ? std::string("*") : "*' " + trigger + " '*") + ")\n" + triggered +
                                         "        ;;\n"
                                         "esac\n"
                                         "exec '" + real_git + "' \"$@\"\n";
    ASSERT_EQ(chmod((directory + "/git").c_str(), 0755), 0);
    auto inherited = run.env.find("PATH");
    // Goes in front, so the script is found before the real git while other programs are still
    // found. The directory is fixed per repository, so a second call replaces the first script.
    run.env["PATH"] = directory + ":" + (inherited != run.env.end() ? inherited->second : search_path);
}

Handshake::Handshake(const TempRepo& repo, const std::string& name)
    : m_arrived(repo.root() + "/" + name + ".arrived"), m_release(repo.root() + "/" + name + ".release")
{
}

// A shell command for the held process: it creates the arrival file first, then polls for the
// release file with no time limit, so the test must call release().
std::string Handshake::hold_action() const
{
    return ": > '" + m_arrived + "'; while [ ! -e '" + m_release + "' ]; do sleep 0.01; done";
}

// Passes the same two paths to the formatter through the environment instead of a shell command.
void Handshake::hold_formatter(ToolRun& run) const
{
    run.env["VARN_FORMAT_STARTED"] = m_arrived;
    run.env["VARN_FORMAT_WAIT_FOR"] = m_release;
}

bool Handshake::arrived(std::chrono::milliseconds timeout) const
{
    return wait_until([&] { return std::filesystem::exists(m_arrived); }, timeout);
}

// The file's existence is the signal, its content does not matter. Nothing here removes it, so a
// later hold under the same name passes straight through.
void Handshake::release() const
{
    std::ofstream(m_release).close();
}

}  // namespace gvf::testing
