/*
 * Checks how the formatter's path is made absolute against a directory by working on the text of
 * both, with repeated slashes, "." and ".." removed.
 */
#include "frontend/binary_path.hpp"

#include <gtest/gtest.h>

namespace gvf::frontend {
namespace {

TEST(AbsoluteBinaryPath, DirectoryPartsBecomeAbsoluteAndNormal)
{
    struct Case {
        std::string binary;
        std::string directory;
        std::string expected;
    };
    // A name without a slash comes back unchanged. In "a/../../b/./fmt" the first ".." cancels "a"
    // and the second removes "sub", giving /work/repo/b/fmt. Surplus ".." parts stop at the root,
    // so four of them from /work/repo give /x.
    const std::vector<Case> cases = {
        {"bin/fmt", "/work/repo/sub", "/work/repo/sub/bin/fmt"},
        {"fmt", "/work/repo/sub", "fmt"},
        {"varn-format-17", "/", "varn-format-17"},
        {"./fmt", "/work/repo/sub", "/work/repo/sub/fmt"},
        {"../x", "/work/repo/sub", "/work/repo/x"},
        {"./a//b/.", "/work/repo/sub", "/work/repo/sub/a/b"},
        {"a/../../b/./fmt", "/work/repo/sub", "/work/repo/b/fmt"},
        {"../../../../x", "/work/repo", "/x"},
        {"bin/fmt", "/", "/bin/fmt"},
        {"bin/fmt", "/work/repo/", "/work/repo/bin/fmt"},
        {"/usr/bin/fmt", "/work/repo/sub", "/usr/bin/fmt"},
        {"//usr/./local/../bin//fmt", "/work/repo/sub", "/usr/bin/fmt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binary + " in " + c.directory);
        EXPECT_EQ(absolute_binary_path(c.binary, c.directory), c.expected);
    }
}

}  // namespace
}  // namespace gvf::frontend
