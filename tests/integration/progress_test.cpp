/*
 * Makes the formatter slow enough for its progress display to appear, then checks when that
 * display is shown and how an error message follows it. The fixture leaves forty modified files in
 * a temporary repository, and a shared helper supplies the delay. One test captures standard error
 * directly and expects it empty; the others run the command under `script` and search the combined
 * terminal output.
 */
#include "support/required_program.hpp"
#include "support/temp_repo.hpp"

#include <gtest/gtest.h>
#include <optional>

namespace gvf::testing {
namespace {

// Forty files at 40 ms each, one at a time: the formatting takes well over the second after
// which progress shows.
class Progress : public ::testing::Test {
protected:
    // The number is not padded, so in byte order f9.c sorts after f39.c and comes last.
    static std::string name(int i)
    {
        std::string name = "f";
        name += std::to_string(i);
        return name + ".c";
    }

    void SetUp() override
    {
        for (int i = 0; i < 40; ++i) {
            repo.write(name(i), "int a;\n");
        }
        repo.commit_all();
        for (int i = 0; i < 40; ++i) {
            repo.write(name(i), "int a;  \n");
        }
    }

    // The tests that go through `script` use only the environment from this run, so their command
    // strings must name the style and jobs themselves.
    ToolRun slow_run(std::vector<std::string> args)
    {
        ToolRun run;
        run.args = std::move(args);
        run.args.push_back("--jobs=1");
        run.env["VARN_FORMAT_DELAY_MS"] = "40";
        return run;
    }

    TempRepo repo;
};

TEST_F(Progress, IsNeverShownWhenStandardErrorIsNoTerminal)
{
    ChildResult result = repo.run_tool_with(slow_run({"--style=slow", "--diffstat"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
}

TEST_F(Progress, CountsFilesOnATerminalUnlessQuiet)
{
    if (std::optional<std::string> reason = missing_program("script", "bsdutils")) {
        GTEST_SKIP() << *reason;
    }
    // `script` gives the tool a terminal for all its streams.
    for (const char* verbosity : {"", "-q"}) {
        SCOPED_TRACE(verbosity);
        ToolRun run = slow_run({});
        ChildRequest request;
        request.words = {"script", "-qec", std::string("git varn-format --style=slow --jobs=1 --diffstat ") + verbosity,
                         "/dev/null"};
        request.directory = repo.path();
        request.environment = repo.environment(run);
        ChildResult result = run_child(request);
        // The final count is matched, so a display that stops before 40/40 does not pass.
        bool shown = result.out.find("\rFormatting files: 100% (40/40), done.") != std::string::npos;
        EXPECT_EQ(shown, std::string(verbosity).empty()) << result.out;
    }
}

TEST_F(Progress, AFailureStartsALineOfItsOwn)
{
    if (std::optional<std::string> reason = missing_program("script", "bsdutils")) {
        GTEST_SKIP() << *reason;
    }
    repo.write("f9.c", "int a;\nFORMAT-FAIL\n");  // the last file in diff order
    ChildRequest request;
    request.words = {"script", "-qec", "git varn-format --style=slow --diff --jobs=2", "/dev/null"};
    request.directory = repo.path();
    ToolRun run = slow_run({});
    // Two jobs halve the time, so the delay is doubled: 40 files * 80 ms / 2 is still about 1.6
    // seconds.
    run.env["VARN_FORMAT_DELAY_MS"] = "80";
    request.environment = repo.environment(run);
    ChildResult result = run_child(request);
    EXPECT_NE(result.out.find("\rFormatting files: "), std::string::npos) << result.out;
    // The terminal turns each newline into CR LF.
    EXPECT_NE(result.out.find(")\r\nvarn-format: cannot format f9.c\r\nerror: `varn-format"), std::string::npos)
        << result.out;
}

}  // namespace
}  // namespace gvf::testing
