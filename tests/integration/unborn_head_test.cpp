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
    // The option goes to the diff, which fails with Git's message; the word is no commit yet.
    ChildResult option = repo.run_tool({"--commit=HEAD", "--diff"});
    EXPECT_EQ(option.status, 2);
    EXPECT_EQ(option.out, "");
    EXPECT_EQ(option.err.find("error:"), std::string::npos) << option.err;
    EXPECT_NE(option.err.find("HEAD"), std::string::npos) << option.err;
    ChildResult word = repo.run_tool({"HEAD", "--diff"});
    EXPECT_EQ(word.status, 2);
    EXPECT_EQ(word.out, "");
    EXPECT_EQ(word.err.rfind("error: 'HEAD' is not a commit or a file\n", 0), 0U) << word.err;
    repo.git({"config", "varnFormat.commit", "HEAD"});
    ChildResult configured = repo.run_tool({"--diff"});
    EXPECT_EQ(configured.status, 2);
    EXPECT_EQ(repo.read("a.c"), "int a;  \n");
}

}  // namespace
}  // namespace gvf::testing
