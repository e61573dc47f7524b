/*
 * Takes a picture of a repository as a map from names to contents, once at construction and again
 * on request, and reports each difference between the two as a test failure. Files of the working
 * tree and git's own records share the one map, so a single comparison covers both.
 */
#include "support/repository_state.hpp"

#include "support/run_checks.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace gvf::testing {

namespace fs = std::filesystem;

std::map<std::string, std::string> working_files(const TempRepo& repo)
{
    std::map<std::string, std::string> files;
    fs::path top = repo.path();
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        std::string relative = fs::relative(it->path(), top).string();
        // Must come before the loop's increment, which would otherwise descend into the directory.
        if (relative == ".git") {
            it.disable_recursion_pending();
            continue;
        }
        // Looks at the entry itself, so a symbolic link is recorded as a link and not as its
        // target's content.
        fs::file_status status = it->symlink_status();
        // Written in decimal: mode 0644 appears as 420.
        std::string mode = std::to_string(static_cast<int>(status.permissions()));
        if (fs::is_symlink(status)) {
            files[relative] = "link " + fs::read_symlink(it->path()).string();
        } else if (fs::is_regular_file(status)) {
            files[relative] = mode + " " + read_file(it->path().string());
        } else if (fs::is_directory(status)) {
            files[relative] = "directory";
        }
    }
    return files;
}

// The snapshot reads m_repo, so m_repo must stay declared before m_before.
RepositoryState::RepositoryState(TempRepo& repo) : m_repo(repo), m_before(snapshot()) {}

std::map<std::string, std::string> RepositoryState::snapshot() const
{
    std::map<std::string, std::string> state = working_files(m_repo);
    state["<HEAD>"] = m_repo.read(".git/HEAD");
    // Prints nothing while the branch has no commit.
    state["<HEAD commit>"] = m_repo.git({"rev-parse", "--verify", "--quiet", "HEAD"}, false).out;
    state["<ORIG_HEAD>"] = m_repo.read(".git/ORIG_HEAD");
    state["<HEAD reflog>"] = m_repo.read(".git/logs/HEAD");
    state["<index>"] = m_repo.index_bytes();
    return state;
}

void RepositoryState::expect_unchanged() const
{
    std::map<std::string, std::string> after = snapshot();
    for (const auto& [name, value] : m_before) {
        auto found = after.find(name);
        if (found == after.end()) {
            ADD_FAILURE() << name << " is gone";
        } else {
            EXPECT_EQ(found->second, value) << name << " changed";
        }
    }
    // The first loop sees only names that existed before, so new ones need this second pass.
    for (const auto& [name, value] : after) {
        EXPECT_TRUE(m_before.count(name) != 0) << name << " is new";
    }
    expect_no_temporary_index(m_repo);
}

}  // namespace gvf::testing
