#pragma once
// Checks shared by the end-to-end tests of the formatted trees and the outcome.
//
// `UserIndexCheck` takes the bytes of the user's index when it is made; `expect_untouched`
// then asserts that they are the same and that no temporary index (or its lock) is left in
// the repository directory. The other helpers make numbered file contents, read the stand-in
// formatter's log, pick the changed lines out of a diff, run Git with extra environment
// variables, put a stand-in `git` ahead of the real one, and hold a run at a point of its own
// until the test lets it go on.

#include "support/temp_repo.hpp"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gvf::testing {

// The line that ends the report of a run that replaced files: how to undo it.
extern const std::string k_undo_line;

// The temporary index, relative to the top level of a repository made by `TempRepo`, of a run
// that writes into the working tree; a run that shares the repository adds a suffix to it.
extern const std::string k_temporary_index;

// The names in the repository directory that begin with `basename` (the temporary index's, the
// scratch directory's) and end with `ending`: the files of every run, sharing or not.
std::vector<std::string> run_files_named(const TempRepo& repo, std::string_view basename,
                                         std::string_view ending = "");

void expect_no_temporary_index(const TempRepo& repo);

// The directory of the files the run hands to Git by name, relative to the top level.
extern const std::string k_scratch_directory;

void expect_no_scratch_directory(const TempRepo& repo);

class UserIndexCheck {
public:
    explicit UserIndexCheck(const TempRepo& repo, std::string index_path = ".git/index");
    void expect_untouched() const;

private:
    const TempRepo& m_repo;
    std::string m_index_path;
    std::string m_before;
};

// Files anywhere in the working tree whose names hold the marker of the tool's temporary
// files, by their full paths.
std::vector<std::string> stray_files(const TempRepo& repo);

// The tool itself (not through `git`, so that a signal reaches it alone) with `args`, in the top
// level, with the environment of `run`.
ChildRequest tool_request(const TempRepo& repo, const ToolRun& run, const std::vector<std::string>& args = {});

// "int v1;\n" to "int vN;\n", with the given 1-based lines replaced.
std::string numbered(int count, const std::vector<std::pair<int, std::string>>& replaced = {});

std::vector<std::string> split_lines(const std::string& text);

// The formatter's formatting calls, one line of words each, without the ignore-list and version
// queries.
std::vector<std::string> formatting_calls(const TempRepo& repo);

// The removed and added lines of a diff, without the file headers.
std::vector<std::string> diff_changes(const std::string& diff);

// Git in the top level with variables added to the isolated environment.
ChildResult git_with_env(const TempRepo& repo, const std::map<std::string, std::string>& env,
                         const std::vector<std::string>& args, const std::string& input = "");

// The id Git gives `content` as a blob, without storing it.
std::string blob_id(const TempRepo& repo, const std::string& content);

// The value of a "name: value" line of the tool's verbose output, or "" when there is none.
std::string verbose_value(const std::string& out, const std::string& name);

// Polls `condition` until it holds or `timeout` passes; returns whether it held.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// A shell script named `git` in a directory of its own, put ahead of the real Git on the PATH of
// `run`: when the words it is given hold `trigger` (one word, or several in a row separated by
// single spaces; empty: every call), it runs `action` (shell commands) first; then, always, it runs the real Git
// with the same words. With `FakeGitTurn::after` the action runs once the real Git has ended,
// before the script ends with Git's status (and its output reaches its end).
enum class FakeGitTurn { before, after };
void put_fake_git_on_path(const TempRepo& repo, ToolRun& run, const std::string& trigger, const std::string& action,
                          FakeGitTurn turn = FakeGitTurn::before);

// A point where a run waits for the test. `hold_action` is the shell text that announces the
// arrival and then waits until `release` is called; `arrived` tells whether the run got there.
// The stand-in formatter can be held the same way (`hold_formatter`).
class Handshake {
public:
    Handshake(const TempRepo& repo, const std::string& name);
    std::string hold_action() const;
    // Makes every formatting call of `run` announce itself and wait here.
    void hold_formatter(ToolRun& run) const;
    bool arrived(std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
    void release() const;

private:
    std::string m_arrived;
    std::string m_release;
};

}  // namespace gvf::testing
