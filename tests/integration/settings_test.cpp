// Formatters and settings as users have them: formatters that predate the ignore list, a
// formatter kept inside the repository, extension lists typed with blanks and periods, and
// configured values that the command line overrides.

#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

namespace fs = std::filesystem;

// With --diff the notice is expected on standard error, since standard output carries the diff; in
// a plain -v run it is expected on standard output.
const std::string k_no_ignore_list = "varn-format has no ignore list; no file is ignored";

// The ignore file would exclude a.c, but a formatter without the query has no ignore rules.
TEST(Settings, FormatterWithoutAnIgnoreListFormatsEveryCandidate)
{
    // The texts in out and err are only the start of what the run prints, so an empty one matches
    // any output; the plain --diff row is thus decided by its status and its formatter calls.
    struct Case {
        std::vector<std::string> args;
        bool changed;
        int status;
        std::string out;
        std::string err = "";
    };
    // The list names a.c although the ignore file matches a.*, which shows that the pattern was
    // not applied.
    const std::string running = "Running varn-format on the following files:\n    a.c\n    b.c\n";
    const std::vector<Case> cases = {
        {{"--diff", "-v"}, true, 1, "diff --git a/a.c b/a.c\n", k_no_ignore_list + "\n" + running},
        {{"--diff"}, true, 1, ""},
        {{"-v"}, false, 0, k_no_ignore_list + "\nno modified files to format\n"},
        {{}, false, 0, "no modified files to format\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TempRepo repo;
        repo.write(".varn-format-ignore", "a.*\n");
        repo.write("a.c", "int a;\n");
        repo.write("b.c", "int b;\n");
        repo.commit_all();
        // Rows that skip this edit leave the tree as committed, so the run has no candidate, ends
        // with 0 and must not call the formatter to format anything.
        if (c.changed) {
            // Only the second line is new, which is why each formatting call below asks for
            // --lines=2:2.
            repo.write("a.c", "int a;\n\tint a2;\n");
            repo.write("b.c", "int b;\n\tint b2;\n");
        }
        UserIndexCheck index(repo);
        ToolRun run;
        run.args = c.args;
        run.args.insert(run.args.begin(), "--jobs=1");  // the calls in file order
        run.env["VARN_FORMAT_NO_IGNORE_LIST"] = "1";

        ChildResult result = repo.run_tool_with(run);

        EXPECT_EQ(result.status, c.status) << result.err;
        // Comparing a prefix as long as the expected text pins the first lines and leaves the rest
        // of the diff open.
        EXPECT_EQ(result.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(result.out.substr(0, c.out.size()), c.out) << result.out;
        const std::vector<std::string> both = {"--lines=2:2 --assume-filename=a.c", "--lines=2:2 --assume-filename=b.c"};
        EXPECT_EQ(formatting_calls(repo), c.changed ? both : std::vector<std::string>{});
        index.expect_untouched();
    }
}

// Only a refusal of the option itself means "no ignore list"; any other failure of the query
// stops the run as before.
TEST(Settings, OtherFailuresOfTheIgnoreListQueryStopTheRun)
{
    TempRepo repo;
    repo.write("a.c", "int a;\n");
    repo.commit_all();
    repo.write("a.c", "int a; \n");
    // The script fails the same way for whatever arguments it gets. Its message speaks of the
    // ignore file and an unknown error but does not refuse the option, so the run must not carry
    // on as if there were no ignore list.
    repo.write("../fmt", "#!/bin/sh\necho 'fmt: cannot read .varn-format-ignore: unknown error' >&2\nexit 3\n");
    // A file that is merely written cannot be executed; without this the run would fail at
    // starting the formatter and not on its exit status 3.
    fs::permissions(repo.root() + "/fmt", fs::perms::owner_all);
    // The error message quotes the path as given, so one resolved spelling serves both the option
    // and the expected text. The file has to exist by now, since canonical throws otherwise.
    const std::string binary = fs::canonical(repo.root() + "/fmt").string();
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({"--binary=" + binary});

    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // The tool's line gives the failed command and its status, and the formatter's own standard
    // error follows it unchanged.
    EXPECT_EQ(result.err, "error: `" + binary + " -list-ignored a.c` returned 3\nfmt: cannot read .varn-format-ignore: unknown error\n");
    EXPECT_EQ(repo.read("a.c"), "int a; \n");
    index.expect_untouched();
}

// A relative varnFormat.binary names a formatter kept in the repository, from every directory;
// a relative --binary is relative to where the run starts; a bare name is looked up on PATH; a
// configured "~/" is the home directory.
TEST(Settings, ConfiguredFormatterPathIsRelativeToTheTopLevel)
{
    struct Case {
        std::string name;
        std::string configured;  // varnFormat.binary, empty for none
        std::vector<std::string> args;
        std::string subdirectory;
        std::string started_as;  // relative to the top level; empty: the stand-in on PATH
    };
    // The same relative text leads to different files by its source: from src, --binary=deep/fmt
    // is src/deep/fmt, while a configured tools/varn-format stays at the top level. The "./" row
    // expects a path without the dot, so the configured path is also normalised.
    const std::vector<Case> cases = {
        {"configured, from the top level", "tools/varn-format", {}, "", "tools/varn-format"},
        {"configured, from a subdirectory", "tools/varn-format", {}, "src", "tools/varn-format"},
        {"configured, from a deeper subdirectory", "./tools/varn-format", {}, "src/deep", "tools/varn-format"},
        {"command line, from a subdirectory", "tools/varn-format", {"--binary=../tools/varn-format"}, "src",
         "tools/varn-format"},
        {"command line, relative to the subdirectory", "", {"--binary=deep/fmt"}, "src", "src/deep/fmt"},
        {"configured bare name is looked up on PATH", "varn-format", {}, "src", ""},
        {"configured under the home directory", "~/bin/varn-format", {}, "src", "~/bin/varn-format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo repo;
        repo.write("src/deep/a.c", "int a;\n");
        repo.commit_all();
        repo.write("src/deep/a.c", "int a; \n");
        const std::string started_by_log = repo.root() + "/started-by.log";
        for (const char* wrapper : {"tools/varn-format", "src/deep/fmt", "../home/bin/varn-format"}) {
            repo.write(wrapper, "#!/bin/sh\nprintf '%s\\n' \"$0\" >> '" + started_by_log + "'\nexec '" +
                                    TempRepo::stand_in_dir() + "/varn-format' \"$@\"\n");
            fs::permissions(repo.path(wrapper), fs::perms::owner_all);
        }
        if (!c.configured.empty()) {
            repo.git({"config", "varnFormat.binary", c.configured});
        }
        ToolRun run;
        run.args = c.args;
        run.args.push_back("--diff");
        run.subdirectory = c.subdirectory;
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool_with(run);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        std::string expected;
        if (!c.started_as.empty()) {
            bool from_home = c.started_as.rfind("~/", 0) == 0;
            // For "~/bin/varn-format", substr(1) drops the tilde and leaves "/bin/varn-format",
            // which is appended to the test's home directory.
            const std::string path = from_home ? repo.root() + "/home" + c.started_as.substr(1) + "\n"
                                               : fs::canonical(repo.path()).string() + "/" + c.started_as + "\n";
            // The formatter starts twice for the one file, first for the ignore query and then to
            // format, so its path is logged twice.
            expected = path + path;
        }
        EXPECT_EQ(repo.read("../started-by.log"), expected);
        // File names reach the formatter relative to the top level, even when the run starts in
        // src or src/deep.
        EXPECT_EQ(repo.formatter_log(), "-list-ignored src/deep/a.c\n--lines=1:1 --assume-filename=src/deep/a.c\n");
        index.expect_untouched();
    }
}

// Blanks around an entry and a leading period are dropped, and letter case does not matter:
// ".c,.TPP" selects a.c and t.tpp. A blank inside an entry does not separate, so "h cpp" is one
// bad entry. A bad configured list goes unnoticed when the command line gives its own.
TEST(Settings, ExtensionListsAreTrimmedAndCheckedWhereverTheyComeFrom)
{
    struct Case {
        std::string name;
        std::string configured;  // varnFormat.extensions, empty for none
        std::vector<std::string> args;
        std::vector<std::string> formatted;  // in order
        std::string error;                   // the error line, for a run that stops
    };
    const std::vector<Case> cases = {
        {"configured with blanks", "c, h", {}, {"a.c", "b.h"}, ""},
        {"configured with periods", ".c,.TPP", {}, {"a.c", "t.tpp"}, ""},
        {"on the command line with blanks and periods", "", {"--extensions= .h , tpp"}, {"b.h", "t.tpp"}, ""},
        {"configured entry with a slash", "c,src/h", {}, {},
         "error: bad value for the configuration key varnFormat.extensions: 'src/h' is not a file "
         "extension"},
        {"command-line entry with a blank inside", "", {"--extensions=c,h cpp"}, {},
         "error: option --extensions: invalid value: 'c,h cpp': 'h cpp' is not a file extension"},
        {"bad configured entry, overridden on the command line", "c,src/h", {"--extensions=tpp"}, {"t.tpp"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo repo;
        for (const char* name : {"a.c", "b.h", "t.tpp"}) {
            repo.write(name, "int a;\n");
        }
        repo.commit_all();
        for (const char* name : {"a.c", "b.h", "t.tpp"}) {
            repo.write(name, "int a;\n\tint b;\n");
        }
        // These runs have no --diff and so rewrite the files; staging first leaves the working
        // tree equal to the index when they start.
        repo.git({"add", "-A"});
        if (!c.configured.empty()) {
            repo.git({"config", "varnFormat.extensions", c.configured});
        }
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(c.args);
        // Checked before the branch, so that it covers the runs that stop as well as those that
        // format.
        index.expect_untouched();

        if (!c.error.empty()) {
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.out, "");
            // The newlines on both sides require the error to be a whole line with other output
            // before it.
            EXPECT_NE(result.err.find("\n" + c.error + "\n"), std::string::npos) << result.err;
            EXPECT_EQ(repo.formatter_log(), "");
            continue;
        }
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        std::string listed = "changed files:\n";
        for (const std::string& name : c.formatted) {
            listed += "    " + name + "\n";
        }
        // The whole output is compared, so a file whose extension was not selected would show up
        // here as an extra line.
        EXPECT_EQ(result.out, listed + k_undo_line);
    }
}

// A configured value the command line overrides is never used, so it cannot stop the run.
TEST(Settings, BadConfiguredJobsStopOnlyWhenTheCommandLineLeavesThem)
{
    TempRepo repo;
    repo.write("a.c", "int a;\n");
    repo.commit_all();
    repo.write("a.c", "int a;\n\tint b;\n");
    repo.git({"config", "varnFormat.jobs", "many"});
    UserIndexCheck index(repo);

    ChildResult configured = repo.run_tool({"--diff"});
    EXPECT_EQ(configured.status, 2);
    EXPECT_NE(configured.err.find("error: bad value for the configuration key varnFormat.jobs: 'many'\n"),
              std::string::npos)
        << configured.err;
    // The log is empty even of the ignore query: the bad value stops the run before the formatter
    // is started at all.
    EXPECT_EQ(repo.formatter_log(), "");

    for (const std::vector<std::string>& override_jobs :
         {std::vector<std::string>{"-j", "2"}, std::vector<std::string>{"--jobs=1"}, std::vector<std::string>{"-j3"}}) {
        SCOPED_TRACE(override_jobs.front());
        // The log grows from run to run, and the comparison below expects the one call of this
        // run. The edit itself needs no renewal, because --diff leaves a.c unformatted.
        repo.clear_formatter_log();
        std::vector<std::string> args = {"--diff"};
        args.insert(args.end(), override_jobs.begin(), override_jobs.end());
        ChildResult result = repo.run_tool(args);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(formatting_calls(repo), (std::vector<std::string>{"--lines=2:2 --assume-filename=a.c"}));
    }
    index.expect_untouched();
}

}  // namespace
}  // namespace gvf::testing
