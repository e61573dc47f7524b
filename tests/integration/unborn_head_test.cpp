#include "support/temp_repo.hpp"

#include <gtest/gtest.h>

namespace gvf::testing {
namespace {

// A repository whose branch has no commit yet, with a badly formatted file staged.
class UnbornHead : public ::testing::Test {
protected:
    void SetUp() override
    {
        repo.write("a.c", "int a;  \n");
        repo.git({"add", "a.c"});
    }

    TempRepo repo;
};

TEST_F(UnbornHead, TheDefaultBaseIsTheEmptyTree)
{
    // Nothing has a history yet, so the merge base of the default and HEAD is the empty tree too.
    const std::vector<std::vector<std::string>> runs = {
        {"--diff"}, {"--staged", "--diff"}, {"--diff", "--", "a.c"}, {"--diff", "--merge-base"},
        {"--diff", "--staged", "--merge-base", "--"}};
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(::testing::PrintToString(args));
        ChildResult result = repo.run_tool(args);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.out.find("-int a;  \n+int a;\n"), std::string::npos) << result.out;
    }
    ChildResult applied = repo.run_tool({});
    EXPECT_EQ(applied.status, 1) << applied.err;
    EXPECT_EQ(repo.read("a.c"), "int a;\n");
}

TEST_F(UnbornHead, ACommitTheUserNamedMustExist)
{
    const std::vector<std::vector<std::string>> runs = {{"--commit=HEAD", "--diff"}, {"HEAD", "--diff"}};
    for (const std::vector<std::string>& args : runs) {
        SCOPED_TRACE(::testing::PrintToString(args));
        ChildResult result = repo.run_tool(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.find("error:"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("HEAD"), std::string::npos) << result.err;
    }
    repo.git({"config", "varnFormat.commit", "HEAD"});
    ChildResult configured = repo.run_tool({"--diff"});
    EXPECT_EQ(configured.status, 2);
    EXPECT_EQ(repo.read("a.c"), "int a;  \n");
}

}  // namespace
}  // namespace gvf::testing
