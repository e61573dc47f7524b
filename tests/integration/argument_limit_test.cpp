#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <algorithm>
#include <gtest/gtest.h>

namespace gvf::testing {
namespace {

// Enough files with long names that their names together pass the system's limit on the size
// of one command line, so every command that takes all the names must be split or fed them on
// its input. The runs get a small stack, which on Linux makes the limit a quarter of it (and
// never less than 128 KiB), so that the overflow needs few files.
class ArgumentLimit : public ::testing::Test {
protected:
    static constexpr unsigned long k_stack_limit = 1UL << 20;

    void SetUp() override
    {
        std::size_t limit = std::max<std::size_t>(k_stack_limit / 4, 131072);
        std::size_t name_length = 200;
        m_count = limit / name_length + 200;
        for (std::size_t i = 0; i < m_count; ++i) {
            repo.write(name(i), "int a;\nint b;\n");
        }
        m_base = repo.commit_all("many files");
        for (std::size_t i = 0; i < m_count; ++i) {
            repo.write(name(i), "int a;  \nint b;\n");
        }
    }

    std::string name(std::size_t i) const
    {
        std::string number = std::to_string(i);
        return "many/" + std::string(200 - number.size() - 2, 'n') + number + ".c";
    }

    ChildResult run(const std::vector<std::string>& args)
    {
        ToolRun run;
        run.args = {"--jobs=16"};
        run.args.insert(run.args.end(), args.begin(), args.end());
        run.stack_limit = k_stack_limit;
        return repo.run_tool_with(run);
    }

    TempRepo repo;
    std::size_t m_count = 0;
    std::string m_base;
};

TEST_F(ArgumentLimit, EveryModeWorksOnAChangeTooLargeForOneCommandLine)
{
    repo.write(".varn-format-ignore", "many/*0.c\n");
    repo.git({"add", "many"});
    std::size_t ignored = (m_count + 9) / 10;

    ChildResult staged = run({"--staged", "--diffstat"});
    EXPECT_EQ(staged.status, 1) << staged.err;
    EXPECT_NE(staged.out.find(std::to_string(m_count - ignored) + " files changed"), std::string::npos)
        << staged.out.substr(staged.out.size() > 300 ? staged.out.size() - 300 : 0);
    std::size_t ignore_queries = 0;
    for (const std::string& line : split_lines(repo.formatter_log())) {
        ignore_queries += line.rfind("-list-ignored", 0) == 0 ? 1U : 0U;
    }
    EXPECT_GE(ignore_queries, 2U) << "the names fitted into one command line: the test shows nothing";

    std::string commit = repo.commit_all("reformat needed");
    ChildResult two_commits = run({"--diffstat", "--diff", m_base, commit});
    EXPECT_EQ(two_commits.status, 1) << two_commits.err;
    EXPECT_NE(two_commits.out.find("diff --git"), std::string::npos);

    // Unstaged edits to every file: the guard reports them all.
    repo.git({"reset", "-q", "--soft", m_base});
    repo.git({"reset", "-q"});
    repo.write(name(1), "int a;  \nint b;\nint c;\n");
    ChildResult refused = run({});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err.rfind("The following files would be modified but have unstaged changes:\n", 0), 0U);
    EXPECT_NE(refused.err.find("M\t" + name(m_count - 1) + "\n"), std::string::npos);
    EXPECT_EQ(repo.read(name(1)), "int a;  \nint b;\nint c;\n");

    ChildResult applied = run({"--force", "-q"});
    EXPECT_EQ(applied.status, 1) << applied.err;
    EXPECT_EQ(applied.out, "");
    EXPECT_EQ(repo.read(name(1)), "int a;\nint b;\nint c;\n");
    EXPECT_EQ(repo.read(name(m_count - 1)), "int a;\nint b;\n");
    EXPECT_EQ(repo.read(name(10)), "int a;  \nint b;\n");  // ignored by the formatter
    EXPECT_FALSE(repo.exists(k_temporary_index));
}

}  // namespace
}  // namespace gvf::testing
