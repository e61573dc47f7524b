#pragma once
// Checks shared by the end-to-end tests of the formatted trees and the outcome.
//
// `UserIndexCheck` takes the bytes of the user's index when it is made; `expect_untouched`
// then asserts that they are the same and that no temporary index (or its lock) is left in
// the repository directory. The other helpers make numbered file contents, read the stand-in
// formatter's log, pick the changed lines out of a diff, run Git with extra environment
// variables, wait for a background run, and find processes left working in a repository.

#include "support/temp_repo.hpp"

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace gvf::testing {

inline const std::string k_temporary_index = ".git/varn-format-index";

inline void expect_no_temporary_index(const TempRepo& repo)
{
    EXPECT_FALSE(repo.exists(k_temporary_index)) << "a temporary index was left behind";
    EXPECT_FALSE(repo.exists(k_temporary_index + ".lock")) << "a temporary index lock was left behind";
}

class UserIndexCheck {
public:
    explicit UserIndexCheck(const TempRepo& repo, std::string index_path = ".git/index")
        : m_repo(repo), m_index_path(std::move(index_path)), m_before(repo.read(m_index_path))
    {
    }

    void expect_untouched() const
    {
        EXPECT_EQ(m_repo.read(m_index_path), m_before) << "the user's index " << m_index_path << " changed";
        expect_no_temporary_index(m_repo);
    }

private:
    const TempRepo& m_repo;
    std::string m_index_path;
    std::string m_before;
};

// "int v1;\n" to "int vN;\n", with the given 1-based lines replaced.
inline std::string numbered(int count, const std::vector<std::pair<int, std::string>>& replaced = {})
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

inline std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The formatter's formatting calls, one line of words each, without the ignore-list queries.
inline std::vector<std::string> formatting_calls(const TempRepo& repo)
{
    std::vector<std::string> calls;
    for (const std::string& line : split_lines(repo.formatter_log())) {
        if (line.rfind("-list-ignored", 0) != 0) {
            calls.push_back(line);
        }
    }
    return calls;
}

// The removed and added lines of a diff, without the file headers.
inline std::vector<std::string> diff_changes(const std::string& diff)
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

// Git in the top level with variables added to the isolated environment.
inline ChildResult git_with_env(const TempRepo& repo, const std::map<std::string, std::string>& env,
                                const std::vector<std::string>& args, const std::string& input = "")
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
    EXPECT_EQ(result.status, 0) << "git " << (args.empty() ? "" : args.front()) << ": " << result.err;
    return result;
}

// The id Git gives `content` as a blob, without storing it.
inline std::string blob_id(const TempRepo& repo, const std::string& content)
{
    std::string id = git_with_env(repo, {}, {"hash-object", "--stdin"}, content).out;
    while (!id.empty() && id.back() == '\n') {
        id.pop_back();
    }
    return id;
}

// The value of a "name: value" line of the tool's verbose output, or "" when there is none.
inline std::string verbose_value(const std::string& out, const std::string& name)
{
    for (const std::string& line : split_lines(out)) {
        if (line.rfind(name + ": ", 0) == 0) {
            return line.substr(name.size() + 2);
        }
    }
    return "";
}

// Polls `condition` until it holds or `timeout` passes; returns whether it held.
inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Process ids whose current directory lies inside `directory`: every child of a run works in
// the repository, so a child left running by a run shows up here.
inline std::vector<int> processes_working_in(const std::string& given_directory)
{
    std::error_code ignored;
    const std::string directory = std::filesystem::weakly_canonical(given_directory, ignored).string();
    std::vector<int> found;
    DIR* proc = directory.size() > 1 ? opendir("/proc") : nullptr;
    if (proc == nullptr) {
        return found;
    }
    while (dirent* entry = readdir(proc)) {
        std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        char target[4096];
        ssize_t length = readlink(("/proc/" + name + "/cwd").c_str(), target, sizeof target - 1);
        if (length <= 0) {
            continue;
        }
        std::string cwd(target, static_cast<std::size_t>(length));
        if (cwd == directory || cwd.rfind(directory + "/", 0) == 0) {
            found.push_back(std::stoi(name));
        }
    }
    closedir(proc);
    return found;
}

// Waits at most `timeout` for a background child: its status (an exit code, or minus the
// signal), or nothing when it had to be killed. After a kill, every process still working in
// `directory` (the child's own children) is killed too, so that a hung run leaves nothing behind.
inline std::optional<int> wait_child_for(BackgroundChild& child, std::chrono::milliseconds timeout,
                                         const std::string& directory)
{
    int raw = 0;
    bool ended = wait_until([&] { return waitpid(child.pid, &raw, WNOHANG) == child.pid; }, timeout);
    if (!ended) {
        kill(child.pid, SIGKILL);
        waitpid(child.pid, &raw, 0);
        for (int pid : processes_working_in(directory)) {
            kill(pid, SIGKILL);
        }
    }
    child.pid = -1;
    if (!ended) {
        return std::nullopt;
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
}

}  // namespace gvf::testing
