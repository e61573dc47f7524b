/*
 * Runs real `sh` scripts and missing programs through `run`, then checks the text it returns, the
 * status of the `FatalStop` it throws and what reaches standard error. A case builds a command and
 * hands it to `run_capturing`, which turns a return and a stop alike into one `Outcome` for the
 * checks. The failure table compares whole messages, so a change of wording in `run` shows up
 * here. The scripts need a POSIX shell with `head`, `tr`, `cat` and `wc` on the path.
 */
#include "commands/run.hpp"

#include "commands/fatal.hpp"

#include <cstring>
#include <gtest/gtest.h>

namespace gvf::commands {
namespace {

// The script is a single argument of `sh -c`, so pipes, redirections and `$$` are the shell's
// work, and a message that names the command shows the whole script unquoted.
Command shell(const std::string& script)
{
    return {"sh", "-c", script};
}

struct Outcome {
    std::string out;
    int status = -1;  // of the fatal stop; -1 when `run` returned
    std::string err;  // what the tool wrote to its standard error
};

// When `run` throws, the assignment to `out` never happens and it stays empty.
Outcome run_capturing(const Command& command, const RunOptions& options = {})
{
    Outcome outcome;
    ::testing::internal::CaptureStderr();
    try {
        outcome.out = run(command, options);
    } catch (const FatalStop& stop) {
        outcome.status = stop.status;
    }
    // Ends the capture on both paths. GoogleTest permits one capture of standard error at a time,
    // so the next call could not start its own while this one was open.
    outcome.err = ::testing::internal::GetCapturedStderr();
    return outcome;
}

RunOptions quiet_run()
{
    RunOptions options;
    options.name_command = false;
    return options;
}

// Carriage returns and newlines go from the end in any mix, while blanks, leading spaces and inner
// empty lines stay: `x\r\n\r\n` gives `x`, but `x \n` keeps its space.
TEST(Run, OutputLosesTrailingLineEndsOnly)
{
    struct Case {
        std::string script;
        std::string expected;
    };
    // The doubled backslashes leave it to `printf` to make the control characters. The last row
    // gives the length 3 because a C string would end at the NUL.
    const std::vector<Case> cases = {
        {"printf 'x\\r\\n\\r\\n'", "x"},
        {"printf 'x \\n'", "x "},
        {"printf 'x\\t\\n\\n\\n'", "x\t"},
        {"printf 'a\\n\\nb\\n'", "a\n\nb"},
        {"printf '  lead\\r'", "  lead"},
        {"printf '\\n\\r\\n'", ""},
        {"true", ""},
        {"printf 'a\\000b\\n'", std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Outcome outcome = run_capturing(shell(c.script));
        EXPECT_EQ(outcome.status, -1);
        EXPECT_EQ(outcome.out, c.expected);
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(Run, WarningOfASuccessfulCommand)
{
    // Unlike the output, the error text also loses trailing blanks: `  more ` followed by two
    // newlines is shown as `  more` and one newline.
    const Command command = shell("echo out; printf '  warn\\n  more \\n\\n' >&2");
    Outcome quiet = run_capturing(command, quiet_run());
    EXPECT_EQ(quiet.status, -1);
    EXPECT_EQ(quiet.out, "out");
    EXPECT_EQ(quiet.err, "  warn\n  more\n");

    Outcome verbose = run_capturing(command);
    EXPECT_EQ(verbose.out, "out");
    EXPECT_EQ(verbose.err,
              "`sh -c echo out; printf '  warn\\n  more \\n\\n' >&2` printed to stderr:\n  warn\n  more\n");
}

// Whether the child exits with 1, 3 or 255 or dies by a signal, the stop carries status 2; the
// child's own code appears only in the message. With `name_command` off a silent failure prints
// nothing.
TEST(Run, FailureReports)
{
    struct Case {
        const char* name;
        std::string script;
        bool name_command;
        std::string expected_err;
    };
    // The signal's name comes from `strsignal` because its wording depends on the C library.
    const std::vector<Case> cases = {
        {"quiet, no error text", "echo ignored; exit 3", false, ""},
        {"verbose, no error text", "exit 3", true, "error: `sh -c exit 3` returned 3\n"},
        {"quiet, error text", "printf 'bad\\n\\n' >&2; exit 1", false, "bad\n"},
        {"verbose, error text ending in two newlines", "printf 'bad\\n\\n' >&2; exit 1", true,
         "error: `sh -c printf 'bad\\n\\n' >&2; exit 1` returned 1\nbad\n"},
        {"killed by signal 9", "kill -9 $$", true,
         "error: `sh -c kill -9 $$` was killed by signal 9 (" + std::string(strsignal(9)) + ")\n"},
        {"exit status 255", "exit 255", true, "error: `sh -c exit 255` returned 255\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.name_command = c.name_command;
        Outcome outcome = run_capturing(shell(c.script), options);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, c.expected_err);
    }
}

TEST(Run, MissingProgramStopsNamingIt)
{
    Outcome outcome = run_capturing({"/nonexistent/gvf-no-such-program", "--version"});
    EXPECT_EQ(outcome.status, 2);
    // `rfind` from position 0 can match only at the start, so this asks whether the message begins
    // with `error: `.
    EXPECT_EQ(outcome.err.rfind("error: ", 0), 0U) << outcome.err;
    EXPECT_NE(outcome.err.find("/nonexistent/gvf-no-such-program"), std::string::npos) << outcome.err;

    Outcome on_path = run_capturing({"gvf-no-such-program-on-path"});
    EXPECT_EQ(on_path.status, 2);
    EXPECT_NE(on_path.err.find("gvf-no-such-program-on-path"), std::string::npos) << on_path.err;
}

// The given text replaces everything after `error: `, so the argument `-list-ignored` is not
// shown.
TEST(Run, MissingProgramWithItsOwnMessage)
{
    RunOptions options;
    options.missing_message = "cannot find executable \"gvf-no-such-formatter\"";
    Outcome outcome = run_capturing({"gvf-no-such-formatter", "-list-ignored"}, options);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "error: cannot find executable \"gvf-no-such-formatter\"\n");
}

TEST(Run, StandardInputIsEmptyByDefault)
{
    Outcome outcome = run_capturing(shell("wc -c"));
    EXPECT_EQ(outcome.status, -1);
    // Some versions of `wc` pad the count with spaces. The first character that is not a space
    // must also be the last, so the count has one digit.
    EXPECT_EQ(outcome.out.find_first_not_of(' '), outcome.out.size() - 1);
    EXPECT_EQ(outcome.out.back(), '0');
}

TEST(Run, InputReachesTheChild)
{
    RunOptions options;
    options.input = "one\ntwo\n";
    EXPECT_EQ(run_capturing(shell("cat"), options).out, "one\ntwo");
}

TEST(Run, MegabytesOnEveryStreamAtOnceDoNotDeadlock)
{
    // The child fills both output pipes at the same time while its input is still being written.
    const std::string input(1 << 20, 'i');
    RunOptions options;
    options.name_command = false;
    options.input = input;
    // `cat` echoes the input while the background pipeline writes 1048576 bytes of `e` to standard
    // error. `wait` holds the shell until that pipeline ends, and the newline from `echo` is
    // trimmed off the output again.
    Outcome outcome = run_capturing(
        shell("head -c 1048576 /dev/zero | tr '\\0' e >&2 & cat; wait; echo"), options);
    EXPECT_EQ(outcome.status, -1);
    EXPECT_EQ(outcome.out, input);
    EXPECT_EQ(outcome.err, std::string(1 << 20, 'e') + "\n");
}

}  // namespace
}  // namespace gvf::commands
