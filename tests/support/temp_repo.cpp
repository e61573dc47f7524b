/*
 * Sets up a scratch directory holding a repository and a home of its own, runs Git and the tool
 * there as child processes, and takes the directory down again. Both kinds of run get their
 * variables from `environment()` and start through `run_child`. `write`, `read` and `exists`
 * resolve names through `path()`, so they count from the top level of the working tree. `m_root`
 * has to be set before any of these is used, and the destructor needs it both to find leftover
 * processes and to remove the files.
 */
#include "support/temp_repo.hpp"

#include "support/child.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

namespace gvf::testing {

namespace fs = std::filesystem;

namespace {

// A variable that is set but empty counts as unset, so the built-in value is used for it too.
std::string setting(const char* name, const char* built_in)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : built_in;
}

}  // namespace

std::string read_file(const std::string& path)
{
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        // A count of zero ends the loop at the end of the file and on a read error alike, so an
        // error yields the bytes read so far.
        while (std::size_t got = std::fread(buffer, 1, sizeof buffer, file)) {
            bytes.append(buffer, got);
        }
        std::fclose(file);
    }
    return bytes;
}

std::string TempRepo::tool_dir()
{
    // The string names an environment variable, the bare word a macro fixed at build time; the
    // variable wins when it has a value.
    return setting("GVF_TOOL_DIR", GVF_TOOL_DIR);
}

std::string TempRepo::source_dir()
{
    return setting("GVF_SOURCE_DIR", GVF_SOURCE_DIR);
}

std::string TempRepo::build_dir()
{
    return setting("GVF_BUILD_DIR", GVF_BUILD_DIR);
}

std::string TempRepo::stand_in_dir()
{
    return setting("GVF_STAND_IN_DIR", GVF_STAND_IN_DIR);
}

TempRepo::TempRepo()
{
    // `mkdtemp` overwrites the six X's in place, so `pattern` must be writable and afterwards
    // holds the real name.
    std::string pattern = (fs::temp_directory_path() / "gvf-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary directory");
    }
    m_root = pattern;
    fs::create_directories(m_root + "/home");
    fs::create_directories(m_root + "/repo");
    // Names start at "repo", hence the step up to reach "home". The file must exist before the
    // `git config` calls, as `environment()` names it as the global configuration.
    write("../home/.gitconfig", "");
    git({"init", "-q", "-b", "main"});
    git({"config", "user.name", "Test User"});
    git({"config", "user.email", "test@example.com"});
}

TempRepo::~TempRepo()
{
    // A child that outlived its test (a formatter held at a handshake that a failing test never
    // released) would run on for ever and keep the test runner's output pipe open.
    for (int pid : processes_working_in(m_root)) {
        // The test process itself may be working in the directory and must not kill itself.
        if (pid != getpid()) {
            kill(pid, SIGKILL);
        }
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // There is no current test when a repository is destroyed outside one; it is then removed as
    // after a pass.
    if (info != nullptr && info->result() != nullptr && info->result()->Failed()) {
        std::cerr << "kept the test repository at " << m_root << '\n';
        return;
    }
    // The overload taking an error code keeps a failed removal from throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

std::string TempRepo::path(const std::string& relative) const
{
    return relative.empty() ? m_root + "/repo" : m_root + "/repo/" + relative;
}

void TempRepo::write(const std::string& relative, const std::string& content)
{
    fs::path target = path(relative);
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string TempRepo::read(const std::string& relative) const
{
    return read_file(path(relative));
}

bool TempRepo::exists(const std::string& relative) const
{
    std::error_code ignored;
    // The status is that of the link itself, so a dangling symbolic link counts as existing.
    return fs::exists(fs::symlink_status(path(relative), ignored));
}

std::vector<std::string> TempRepo::environment(const ToolRun& run) const
{
    std::string search_path = tool_dir() + ":";
    if (run.with_formatter) {
        search_path += stand_in_dir() + ":";
    }
    search_path += "/usr/local/bin:/usr/bin:/bin";
    std::map<std::string, std::string> env = {
        {"HOME", m_root + "/home"},
        {"GIT_CONFIG_NOSYSTEM", "1"},
        {"GIT_CONFIG_GLOBAL", m_root + "/home/.gitconfig"},
        {"GIT_AUTHOR_NAME", "Test User"},
        {"GIT_AUTHOR_EMAIL", "test@example.com"},
        {"GIT_COMMITTER_NAME", "Test User"},
        {"GIT_COMMITTER_EMAIL", "test@example.com"},
        {"GIT_AUTHOR_DATE", "2026-01-01T00:00:00Z"},
        {"GIT_COMMITTER_DATE", "2026-01-01T00:00:00Z"},
        {"GIT_PAGER", "cat"},
        {"PAGER", "cat"},
        {"LC_ALL", "C"},
        {"TZ", "UTC"},
        {"TERM", "dumb"},
        {"PATH", search_path},
        {"VARN_FORMAT_LOG", m_root + "/formatter.log"},
    };
    // Nothing is inherited by default, so sanitizer settings and the temporary directory are
    // handed on by name, and only when set.
    for (const char* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TMPDIR"}) {
        if (const char* value = std::getenv(passed)) {
            env[passed] = value;
        }
    }
    // The run's own values replace the defaults above, and removals come last: a name in both
    // `env` and `unset_env` ends up absent.
    for (const auto& [name, value] : run.env) {
        env[name] = value;
    }
    for (const std::string& name : run.unset_env) {
        env.erase(name);
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : env) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

ChildResult TempRepo::git(const std::vector<std::string>& args, bool must_succeed, const std::string& subdirectory)
{
    ChildRequest request;
    request.words = {"git"};
    request.words.insert(request.words.end(), args.begin(), args.end());
    request.directory = path(subdirectory);
    request.environment = environment(ToolRun{});
    ChildResult result = run_child(request);
    if (must_succeed && result.status != 0) {
        // These failures are not fatal: the test is marked as failed but goes on, and the caller
        // still gets the result.
        ADD_FAILURE() << "git";
        for (const std::string& arg : args) {
            ADD_FAILURE() << "  " << arg;
        }
        ADD_FAILURE() << "failed with " << result.status << ": " << result.err;
    }
    return result;
}

std::string TempRepo::commit_all(const std::string& message)
{
    git({"add", "-A"});
    // Names and dates are fixed, so two commits with the same tree and parent would share an id if
    // the running number did not set their messages apart.
    git({"commit", "-q", "--allow-empty", "-m", message + " " + std::to_string(++m_commit_count)});
    std::string id = git({"rev-parse", "HEAD"}).out;
    while (!id.empty() && id.back() == '\n') {
        id.pop_back();
    }
    return id;
}

ChildResult TempRepo::run_tool_with(const ToolRun& run)
{
    ChildRequest request;
    // Git looks up an unknown subcommand as a program named `git-varn-format` on the PATH, which
    // `environment()` provides.
    request.words = {"git", "varn-format"};
    request.words.insert(request.words.end(), run.args.begin(), run.args.end());
    request.directory = path(run.subdirectory);
    request.environment = environment(run);
    request.input = run.input;
    request.stack_limit = run.stack_limit;
    request.file_size_limit = run.file_size_limit;
    request.ignored_signals = run.ignored_signals;
    return run_child(request);
}

ChildResult TempRepo::run_tool(const std::vector<std::string>& args)
{
    ToolRun run;
    run.args = args;
    return run_tool_with(run);
}

std::string TempRepo::formatter_log() const
{
    return read_file(m_root + "/formatter.log");
}

void TempRepo::clear_formatter_log()
{
    std::error_code ignored;
    fs::remove(m_root + "/formatter.log", ignored);
}

std::string TempRepo::index_bytes() const
{
    return read(".git/index");
}

}  // namespace gvf::testing
