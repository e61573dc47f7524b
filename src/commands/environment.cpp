#include "commands/environment.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/portability.hpp"
#include "commands/run.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace gvf::commands {

Environment Environment::capture()
{
    Environment copy;
    for (char** entry = process_environment(); *entry != nullptr; ++entry) {
        copy.m_entries.emplace_back(*entry);
    }
    copy.point();
    return copy;
}

void Environment::set(std::string_view name, std::string_view value)
{
    std::string entry(name);
    entry += '=';
    std::size_t prefix = entry.size();
    entry += value;
    bool replaced = false;
    for (std::string& existing : m_entries) {
        if (existing.compare(0, prefix, entry, 0, prefix) == 0) {
            existing = entry;
            replaced = true;
        }
    }
    if (!replaced) {
        m_entries.push_back(std::move(entry));
    }
    point();
}

void Environment::point()
{
    m_pointers.clear();
    for (std::string& entry : m_entries) {
        m_pointers.push_back(entry.data());
    }
    m_pointers.push_back(nullptr);
}

namespace {

void set_variable(const char* name, const std::string& value)
{
    if (setenv(name, value.c_str(), 1) != 0) {
        die(std::string("cannot set ") + name + ": " + std::strerror(errno));
    }
}

void make_absolute(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0' || *value == '/') {
        return;
    }
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(value, error);
    if (error) {
        die(std::string("cannot make ") + name + " absolute: " + error.message());
    }
    set_variable(name, absolute.lexically_normal().string());
}

// Git finds the repository of a working tree named alone from the current directory, which the
// run leaves for the top level of that tree, where Git would find none (or another).
void name_the_repository_of_a_lone_working_tree()
{
    const char* work_tree = std::getenv("GIT_WORK_TREE");
    if (work_tree == nullptr || *work_tree == '\0' || std::getenv("GIT_DIR") != nullptr) {
        return;
    }
    CapturedRun answer = capture(git_command({"rev-parse", "--absolute-git-dir"}));
    std::string path = std::move(answer.output.out);
    if (answer.status != 0 || path.size() < 2 || path.back() != '\n') {
        return;  // no repository here: the run's first question to Git says so in Git's words
    }
    path.pop_back();
    set_variable("GIT_DIR", path);
}

}  // namespace

void prepare_tool_environment()
{
    unsetenv("GIT_DIFF_OPTS");
    unsetenv("GIT_EXTERNAL_DIFF");
    set_variable("GIT_OPTIONAL_LOCKS", "0");
    // The tool stores blobs only to compare and write them, never to commit them: a line-ending
    // conversion Git could not undo is no reason to warn, let alone to stop (core.safecrlf).
    const char* given = std::getenv("GIT_CONFIG_PARAMETERS");
    std::string settings = given != nullptr && *given != '\0' ? std::string(given) + " " : "";
    set_variable("GIT_CONFIG_PARAMETERS", settings + "'core.safecrlf=false'");
    make_absolute("GIT_DIR");
    make_absolute("GIT_WORK_TREE");
    name_the_repository_of_a_lone_working_tree();
}

}  // namespace gvf::commands
