/*
 * Builds a private index with `git read-tree` and removes it when the scope ends. The path is
 * fixed once in the constructor, and the environment, the cleanup list and the removal all use it.
 */
#include "trees/temporary_index.hpp"

#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/signals.hpp"
#include "trees/repository_lock.hpp"

#include <cstdlib>
#include <unistd.h>

namespace gvf::trees {

const std::string_view k_temp_index_basename = "varn-format-index";

namespace {

std::string temporary_index_path()
{
    return commands::git_dir() + "/" + run_file_name(k_temp_index_basename);
}

void remove_index_files(const std::string& path)
{
    unlink(path.c_str());
    unlink((path + ".lock").c_str());
}

}  // namespace

TemporaryIndexScope::TemporaryIndexScope(const std::optional<std::string>& tree)
    : m_path(temporary_index_path()), m_environment(commands::Environment::capture())
{
    m_environment.set("GIT_INDEX_FILE", m_path);
    // The variable holds quoted settings separated by spaces, so a given 'a.b=c' becomes 'a.b=c'
    // 'core.splitindex=false'.
    const char* given = std::getenv("GIT_CONFIG_PARAMETERS");
    std::string settings = given != nullptr && *given != '\0' ? std::string(given) + " " : "";
    m_environment.set("GIT_CONFIG_PARAMETERS", settings + "'core.splitindex=false'");
    // Registered before Git starts, so that an interrupt during `read-tree` also removes a
    // half-made index or its lock.
    commands::add_interrupt_cleanup(m_path);
    commands::add_interrupt_cleanup(m_path + ".lock");
    try {
        remove_index_files(m_path);
        commands::RunOptions options;
        options.env = &m_environment;
        commands::run(commands::git_command({"read-tree", tree ? *tree : "--empty"}), options);
    } catch (...) {
        forget_index_files();
        throw;
    }
}

TemporaryIndexScope::~TemporaryIndexScope()
{
    forget_index_files();
}

void TemporaryIndexScope::forget_index_files()
{
    remove_index_files(m_path);
    commands::drop_interrupt_cleanup(m_path);
    commands::drop_interrupt_cleanup(m_path + ".lock");
}

}  // namespace gvf::trees
