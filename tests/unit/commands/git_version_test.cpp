/*
 * Checks that a version is read from Git's output only when the expected prefix and two numbers
 * are there, and that versions compare by major number first.
 */
#include "commands/git_version.hpp"

#include <gtest/gtest.h>

namespace gvf::commands {
namespace {

TEST(GitVersion, ReadsMajorAndMinorFromWhatGitPrints)
{
    struct Case {
        const char* output;
        std::optional<GitVersion> version;
    };
    for (const Case& c : std::vector<Case>{
             {"git version 2.39.5\n", GitVersion{2, 39}},
             {"git version 2.30.1.windows.1\n", GitVersion{2, 30}},
             {"git version 2.24.3 (Apple Git-128)\n", GitVersion{2, 24}},
             {"git version 3.0\n", GitVersion{3, 0}},
             {"git version 2\n", std::nullopt},
             {"git version two.three\n", std::nullopt},
             {"version 2.39.5\n", std::nullopt},
             {"", std::nullopt},
         }) {
        // Names the failing input, as the cases share one assertion.
        SCOPED_TRACE(c.output);
        EXPECT_EQ(parse_git_version(c.output), c.version);
    }
    // Together with the last check this places `k_oldest_git` above 2.28 and no higher than 2.39.
    EXPECT_LT((GitVersion{2, 28}), k_oldest_git);
    EXPECT_LT((GitVersion{1, 99}), (GitVersion{2, 0}));
    EXPECT_GE((GitVersion{2, 39}), k_oldest_git);
}

}  // namespace
}  // namespace gvf::commands
