#include "trees/temporary_index.hpp"

#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/signals.hpp"

#include <cstdlib>
#include <unistd.h>

namespace gvf::trees {

const std::string_view k_temp_index_basename = "varn-format-index";

namespace {

std::string temporary_index_path(const std::string& git_dir)
{
    return git_dir + "/" + std::string(k_temp_index_basename);
}

// Writes a fresh index holding `tree` (nothing when absent) at the temporary index path of
// `git_dir` and returns that path.
std::string create_temporary_index(const std::optional<std::string>& tree, const std::string& git_dir)
{
    std::string path = temporary_index_path(git_dir);
    commands::run(commands::git_command({"read-tree", "--index-output=" + path, tree ? *tree : "--empty"}));
    return path;
}

}  // namespace

TemporaryIndexScope::TemporaryIndexScope(const std::optional<std::string>& tree)
    : m_git_dir(commands::git_dir()), m_path(temporary_index_path(m_git_dir))
{
    commands::set_interrupt_cleanup_path(m_path);
    try {
        create_temporary_index(tree, m_git_dir);
    } catch (...) {
        unlink(m_path.c_str());
        commands::set_interrupt_cleanup_path("");
        throw;
    }
    if (const char* current = std::getenv("GIT_INDEX_FILE")) {
        m_saved_index_file = current;
    }
    setenv("GIT_INDEX_FILE", m_path.c_str(), 1);
}

TemporaryIndexScope::~TemporaryIndexScope()
{
    if (m_saved_index_file) {
        setenv("GIT_INDEX_FILE", m_saved_index_file->c_str(), 1);
    } else {
        unsetenv("GIT_INDEX_FILE");
    }
    unlink(m_path.c_str());
    commands::set_interrupt_cleanup_path("");
}

}  // namespace gvf::trees
