/*
 * Drives the tool once with no arguments over a staged edit holding a trailing blank and a tab
 * indent, then checks that only the working file was formatted, while the index keeps its bytes
 * and no temporary index remains.
 */
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <gtest/gtest.h>

namespace gvf::testing {
namespace {

TEST(Smoke, FormatsAStagedEditInTheWorkingTree)
{
    TempRepo repo;
    repo.write("a.c", "int a;\nint b;\n");
    repo.commit_all();
    repo.write("a.c", "int a;  \n\tint b;\nint c;\n");
    repo.git({"add", "a.c"});
    std::string index_before = repo.index_bytes();

    ChildResult result = repo.run_tool({});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "changed files:\n    a.c\n" + k_undo_line);
    EXPECT_EQ(repo.read("a.c"), "int a;\n    int b;\nint c;\n");
    EXPECT_EQ(repo.index_bytes(), index_before);
    EXPECT_FALSE(repo.exists(k_temporary_index));
}

}  // namespace
}  // namespace gvf::testing
