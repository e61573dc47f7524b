// Change discovery end to end: which files and line ranges reach the formatter, the selection
// report, and the runs that end before any formatting.

#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

namespace fs = std::filesystem;

// The tests compare both headers verbatim with what the tool prints. The names under them follow
// one to a line, indented by four spaces.
const std::string k_ignoring_header =
    "Ignoring the following files (wrong extension, symlink, or ignored by varn-format):";
const std::string k_running_header = "Running varn-format on the following files:";

// Two kept files and four dropped ones cover the three reasons the first header gives. The
// formatter's log then shows which filter dropped which name: link.c and readme.txt are missing
// from the -list-ignored call, so they were gone before it, while gen/x.c and z.inc reach it and
// are dropped by the patterns in .varn-format-ignore.
TEST(Discovery, SymlinksIgnoredFilesAndWrongExtensionsAreReportedBeforeTheKeptFiles)
{
    TempRepo repo;
    repo.write(".varn-format-ignore", "gen/*\n*.inc\n");
    repo.write("b.c", "int b;\n");
    repo.write("a.c", "int a;\n");
    repo.write("gen/x.c", "int x;\n");
    repo.write("z.inc", "int z;\n");
    repo.write("readme.txt", "text\n");
    repo.commit_all();
    repo.write("b.c", "int b;\nint b2; \n");
    repo.write("a.c", "\tint a;\n");
    repo.write("gen/x.c", "int x; \n");
    repo.write("z.inc", "int z; \n");
    repo.write("readme.txt", "text \n");
    // The link has the same extension as the kept files, so being a symbolic link is what excludes
    // it. It is a new file, and a diff against a commit shows it only once it is in the index,
    // hence the add below.
    fs::create_symlink("a.c", repo.path("link.c"));
    repo.git({"add", "-A"});

    // With one job the formatter calls follow one another, so the log can be compared as one
    // string, with a.c before b.c.
    ChildResult result = repo.run_tool({"-v", "--jobs=1"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "");
    std::vector<std::string> lines = split_lines(result.out);
    // One header, four ignored names, a second header, two kept names and the tree line make nine.
    // This has to be an assertion that ends the test, because the lines below index up to
    // lines[8].
    ASSERT_GE(lines.size(), 9u) << result.out;
    EXPECT_EQ(lines[0], k_ignoring_header);
    std::set<std::string> ignored(lines.begin() + 1, lines.begin() + 5);
    EXPECT_EQ(ignored, (std::set<std::string>{"    gen/x.c", "    link.c", "    readme.txt", "    z.inc"}));
    EXPECT_EQ(lines[5], k_running_header);
    EXPECT_EQ(lines[6], "    a.c");
    EXPECT_EQ(lines[7], "    b.c");
    // A match at position 0 means that the line starts with this text; what follows it is not
    // compared.
    EXPECT_EQ(lines[8].rfind("old tree: ", 0), 0u) << result.out;
    // The ignore-list call gets the names left after the extension and symbolic-link filters.
    EXPECT_EQ(repo.formatter_log(), "-list-ignored a.c b.c gen/x.c z.inc\n--lines=1:1 --assume-filename=a.c\n--lines=2:2 --assume-filename=b.c\n");
}

// In these cases the log holds a single -list-ignored call and no --lines call: the ignore
// question is put even when no names are left to ask about, but no file is formatted. The index
// must stay the same byte for byte, and no temporary index may be left behind.
TEST(Discovery, NothingLeftToFormatEndsTheRunWithStatusZero)
{
    struct Case {
        std::string name;
        std::function<void(TempRepo&)> change;
        std::vector<std::string> args;
        std::string out;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"no change at all", [](TempRepo&) {}, {}, "no modified files to format\n", "-list-ignored\n"},
        {"no change at all, quiet", [](TempRepo&) {}, {"-q"}, "", "-list-ignored\n"},
        {"wrong extension only", [](TempRepo& repo) { repo.write("readme.txt", "text \n"); }, {},
         "no modified files to format\n", "-list-ignored\n"},
        {"wrong extension only, verbose", [](TempRepo& repo) { repo.write("readme.txt", "text \n"); }, {"-v"},
         k_ignoring_header + "\n    readme.txt\nno modified files to format\n", "-list-ignored\n"},
        {"ignored by the formatter only",
         [](TempRepo& repo) {
             // Written after the commit and not added, the ignore file is untracked. It therefore
             // takes effect without being a changed file itself.
             repo.write(".varn-format-ignore", "a.*\n");
             repo.write("a.c", "int a; \n");
         },
         {}, "no modified files to format\n", "-list-ignored a.c\n"},
        {"ignored by the formatter only, quiet",
         [](TempRepo& repo) {
             repo.write(".varn-format-ignore", "a.*\n");
             repo.write("a.c", "int a; \n");
         },
         {"-q"}, "", "-list-ignored a.c\n"},
        {"symbolic link only",
         [](TempRepo& repo) {
             // The link has to be staged to appear as a change. It is filtered out before the
             // ignore call, so the expected log names no file.
             fs::create_symlink("a.c", repo.path("link.c"));
             repo.git({"add", "link.c"});
         },
         {"-qq"}, "", "-list-ignored\n"},
        {"deleted file only", [](TempRepo& repo) { fs::remove(repo.path("a.c")); }, {},
         "no modified files to format\n", "-list-ignored\n"},
        {"lines removed at the very top only", [](TempRepo& repo) { repo.write("b.c", "int b2;\n"); }, {},
         "no modified files to format\n", "-list-ignored\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo repo;
        repo.write("a.c", "int a;\n");
        // Two lines, so that the last case can remove the first. Without context that hunk reads
        // -1 +0,0: it has no lines on the new side, so there is no range to format, although the
        // file did change.
        repo.write("b.c", "int b;\nint b2;\n");
        repo.write("readme.txt", "text\n");
        repo.commit_all();
        c.change(repo);
        // Taken after the change, because a case may stage something itself; from here on, a
        // difference can come only from the tool.
        std::string index_before = repo.index_bytes();

        ChildResult result = repo.run_tool(c.args);

        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(repo.formatter_log(), c.log);
        EXPECT_EQ(repo.index_bytes(), index_before);
        EXPECT_FALSE(repo.exists(k_temporary_index));
    }
}

// The formatter is looked for even when nothing has changed: the second case expects the error,
// not "no modified files to format". The run ends with status 2, prints nothing on standard output
// and leaves the file as it was.
TEST(Discovery, MissingFormatterStopsTheRun)
{
    // The hint depends on where the program's name came from: this one is for the default name,
    // the next for --binary and the last for the setting.
    const std::string hint =
        "hint: install varn-format on your PATH, or name the program with --binary or varnFormat.binary\n";
    const std::string given_hint = "hint: check the path given to --binary\n";
    const std::string setting_hint =
        "hint: check the path that varnFormat.binary gives (git config --show-origin varnFormat.binary)\n";
    struct Case {
        std::string name;
        bool with_formatter;
        bool changed;
        std::vector<std::string> args;
        std::string err;  // "TOP" stands for the top level's absolute path
        // When --binary is given too, the option wins, and the hint speaks of the option. The last
        // case checks this with a setting that names a different missing path.
        std::string configured = "";  // varnFormat.binary, when set
    };
    const std::vector<Case> cases = {
        {"not on the search path", false, true, {}, "error: cannot find executable \"varn-format\"\n" + hint},
        {"not on the search path, nothing changed", false, false, {},
         "error: cannot find executable \"varn-format\"\n" + hint},
        {"absolute path that does not exist", true, true, {"--binary=/nonexistent/fmt"},
         "error: cannot find executable \"/nonexistent/fmt\"\n" + given_hint},
        {"relative path that does not exist", true, true, {"--binary=missing/./fmt"},
         "error: cannot find executable \"TOP/missing/fmt\"\n" + given_hint},
        {"a name the setting gives, not on the search path", true, true, {},
         "error: cannot find executable \"fmt-12\"\n" + setting_hint, "fmt-12"},
        {"a path the setting gives, overridden by the option", true, true, {"--binary=other/fmt"},
         "error: cannot find executable \"TOP/other/fmt\"\n" + given_hint, "/nonexistent/fmt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo repo;
        repo.write("a.c", "int a;\n");
        repo.commit_all();
        if (c.changed) {
            repo.write("a.c", "int a; \n");
        }
        if (!c.configured.empty()) {
            repo.git({"config", "varnFormat.binary", c.configured});
        }
        ToolRun run;
        run.args = c.args;
        run.with_formatter = c.with_formatter;

        ChildResult result = repo.run_tool_with(run);

        std::string err = c.err;
        // The top level is a new directory for each case, so its path is filled in here. A
        // relative --binary is reported as an absolute, tidied path: missing/./fmt becomes
        // TOP/missing/fmt. The canonical form resolves symbolic links in the temporary directory's
        // own path, which would otherwise make the texts differ.
        if (std::size_t top = err.find("TOP"); top != std::string::npos) {
            err.replace(top, 3, fs::canonical(repo.path()).string());
        }
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, err);
        EXPECT_EQ(repo.read("a.c"), c.changed ? "int a; \n" : "int a;\n");
    }
}

// The expected text is taken from Git itself, by running the diff on the same bad base, so the
// test does not depend on how the installed Git words its message.
TEST(Discovery, BaseThatNamesNothingShowsOnlyGitsMessage)
{
    struct Case {
        std::string name;
        bool with_commit;
        std::string configured_commit;  // varnFormat.commit, empty for none
        std::vector<std::string> args;
        std::string base;  // the base Git is asked to diff against
        std::string own_message = "";  // the tool's own message instead of Git's, when set
    };
    const std::vector<Case> cases = {
        {"commit option names nothing", true, "", {"--commit=nosuch"}, "nosuch"},
        // A bad setting is named, so that the user knows where the base comes from.
        {"configured commit names nothing", true, "nosuch", {}, "nosuch",
         "error: 'nosuch' is not a commit\nhint: it is the setting varnFormat.commit: set it to a commit, or remove "
         "it (git config --unset varnFormat.commit)\n"},
        {"commit option names nothing on an unborn branch", false, "", {"--commit=nosuch"}, "nosuch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo repo;
        // Without a commit the branch stays unborn. The base is then still the one the option
        // names, and the message is still Git's.
        if (c.with_commit) {
            repo.write("a.c", "int a;\n");
            repo.commit_all();
            repo.write("a.c", "int a; \n");
        }
        if (!c.configured_commit.empty()) {
            repo.git({"config", "varnFormat.commit", c.configured_commit});
        }

        ChildResult result = repo.run_tool(c.args);

        ChildResult git = repo.git({"diff-index", "-p", "-U0", c.base, "--"}, false);
        // If Git accepted the base, there would be no message to compare with, and the checks
        // below would mean nothing.
        ASSERT_NE(git.status, 0);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        if (!c.own_message.empty()) {
            EXPECT_EQ(result.err, c.own_message);
            // The tool's own message begins with "error:", which the checks below rule out for the
            // cases where Git's message must stand alone.
            continue;
        }
        EXPECT_EQ(result.err, git.err);
        EXPECT_EQ(result.err.find("error:"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("returned"), std::string::npos) << result.err;
        // An empty log means that even the -list-ignored call was not made: the run stops at the
        // diff.
        EXPECT_EQ(repo.formatter_log(), "");
    }
}

// Names are formatted as themselves, whatever Git's quoting of them in the diff; the list of
// changed files shows them quoted as Git lists names, so that none carries control characters
// to the terminal.
TEST(Discovery, FileNamesThatGitQuotesAreFormatted)
{
    struct Case {
        std::string name;
        std::string shown;
        // When false, Git leaves bytes above 0x7f as they are, but it still quotes control
        // characters, double quotes and backslashes.
        bool quote_path = true;  // core.quotePath
    };
    // Quoted names use C escapes, with octal for bytes that have no short form: the two bytes c3
    // a9 become \303\251, and 1b becomes \033, while 07 has the short form \a. A space alone does
    // not cause quoting, so my file.c is shown plain.
    const std::vector<Case> cases = {
        {"caf\xc3\xa9.c", "\"caf\\303\\251.c\""},
        {"caf\xc3\xa9.c", "caf\xc3\xa9.c", false},
        {"say \"hi\".c", "\"say \\\"hi\\\".c\""},
        {"my file.c", "my file.c"},
        {"tab\there.c", "\"tab\\there.c\""},
        {"back\\slash.c", "\"back\\\\slash.c\""},
        {"dir \xc3\xa9/na\xc3\xafve.c", "\"dir \\303\\251/na\\303\\257ve.c\""},
        {"new\nline.c", "\"new\\nline.c\""},
        {"\x1b]0;title\x07.c", "\"\\033]0;title\\a.c\""},
    };
    for (const Case& c : cases) {
        // The shown form labels the case, because the name itself may hold control characters, and
        // the first two cases share one name.
        SCOPED_TRACE(c.shown);
        TempRepo repo;
        if (!c.quote_path) {
            repo.git({"config", "core.quotePath", "false"});
        }
        repo.write(c.name, "int a;\n");
        repo.commit_all();
        repo.write(c.name, "int a;\n\tint b; \n");
        repo.git({"add", "-A"});

        ChildResult result = repo.run_tool({});

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "changed files:\n    " + c.shown + "\n" + k_undo_line);
        EXPECT_EQ(repo.read(c.name), "int a;\n    int b;\n");
        // The formatter receives the raw name, not the quoted one. For the name with a newline,
        // the expected log holds that newline too.
        EXPECT_EQ(repo.formatter_log(), "-list-ignored " + c.name + "\n--lines=2:2 --assume-filename=" + c.name + "\n");

        // The report of unstaged changes quotes the same way.
        repo.write(c.name, "int a;\n    int b;\nint unstaged;\n\tint c; \n");
        repo.git({"add", "-A"});
        // The index now holds "int unstaged;" and the working copy "int changed;", so the file to
        // format has an unstaged edit. The run is refused with status 2 and lists the file as M, a
        // tab and the quoted name.
        repo.write(c.name, "int a;\n    int b;\nint changed;\n\tint c; \n");
        ChildResult refused = repo.run_tool({});
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("\nM\t" + c.shown + "\n"), std::string::npos) << refused.err;
    }
}

// The part after a dot in the last path component is matched without regard to case, and it may
// itself contain a dot: PB.TXT takes a.pb.txt but not a.txt, while txt takes both. Directory names
// do not count, so d matches neither lib.d/Makefile nor up.d/b.C. An empty entry, as in "c," or
// ",c", stands for names without an extension and takes lib.d/Makefile.
TEST(Discovery, ExtensionComesFromTheLastPathComponent)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> formatted;  // in Git's order
    };
    const std::vector<Case> cases = {
        {{}, {"a.pb.txt", "up.d/b.C"}},
        {{"--extensions=c,"}, {"lib.d/Makefile", "up.d/b.C"}},
        {{"--extensions=,c"}, {"lib.d/Makefile", "up.d/b.C"}},
        {{"--extensions=txt"}, {"a.pb.txt", "a.txt"}},
        {{"--extensions=PB.TXT"}, {"a.pb.txt"}},
        {{"--extensions=d"}, {}},
    };
    const std::vector<std::string> all = {"a.pb.txt", "a.txt", "lib.d/Makefile", "up.d/b.C"};
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args) {
            joined += arg + " ";
        }
        SCOPED_TRACE(joined);
        TempRepo repo;
        for (const std::string& name : all) {
            repo.write(name, "one\n");
        }
        repo.commit_all();
        for (const std::string& name : all) {
            repo.write(name, "one\n\ttwo \n");
        }
        repo.git({"add", "-A"});

        ChildResult result = repo.run_tool(c.args);

        // With nothing to format, the output is the one message, without the undo line, and the
        // status is 0 instead of 1.
        std::string expected_out = c.formatted.empty() ? "no modified files to format\n" : "changed files:\n";
        for (const std::string& name : c.formatted) {
            expected_out += "    " + name + "\n";
        }
        EXPECT_EQ(result.status, c.formatted.empty() ? 0 : 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, c.formatted.empty() ? expected_out : expected_out + k_undo_line);
        for (const std::string& name : all) {
            // Files outside the list were changed and staged in the same way, so their tab and
            // trailing space must survive.
            bool formatted = std::find(c.formatted.begin(), c.formatted.end(), name) != c.formatted.end();
            EXPECT_EQ(repo.read(name), formatted ? "one\n    two\n" : "one\n\ttwo \n") << name;
        }
    }
}

// Path arguments are taken relative to the directory the tool is started in, but names are
// reported relative to the top level. From sub, ./s.c becomes sub/s.c and ../top.c becomes top.c.
TEST(Discovery, PathFromASubdirectoryRestrictsTheChangeAndTheFormatterRunsAtTheTop)
{
    struct Case {
        std::vector<std::string> args;
        std::string file;  // relative to the top level
    };
    const std::vector<Case> cases = {
        {{"s.c"}, "sub/s.c"},
        {{"--", "s.c"}, "sub/s.c"},
        {{"HEAD", "--", "./s.c"}, "sub/s.c"},
        {{"../top.c"}, "top.c"},
        {{"deeper/d.c"}, "sub/deeper/d.c"},
    };
    const std::vector<std::string> all = {"sub/deeper/d.c", "sub/s.c", "sub/t.c", "top.c"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempRepo repo;
        for (const std::string& name : all) {
            repo.write(name, "int a;\n");
        }
        repo.commit_all();
        for (const std::string& name : all) {
            repo.write(name, "int a;\n\tint b; \n");
        }
        repo.git({"add", "-A"});
        ToolRun run;
        run.args = c.args;
        run.subdirectory = "sub";

        ChildResult result = repo.run_tool_with(run);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, "changed files:\n    " + c.file + "\n" + k_undo_line);
        // The formatter is told this top-level-relative name.
        EXPECT_EQ(repo.formatter_log(), "-list-ignored " + c.file + "\n--lines=2:2 --assume-filename=" + c.file + "\n");
        for (const std::string& name : all) {
            // The same bad line is staged in the four files, so a path that was ignored or
            // resolved wrongly would show up as a second formatted file or as the wrong one.
            EXPECT_EQ(repo.read(name), name == c.file ? "int a;\n    int b;\n" : "int a;\n\tint b; \n") << name;
        }
    }
}

// The pattern sub/t.c matches only when names are given from the top level; from inside sub the
// file would be plain t.c.
TEST(Discovery, IgnoreFileOfTheTopLevelAppliesWhenRunFromASubdirectory)
{
    TempRepo repo;
    repo.write(".varn-format-ignore", "sub/t.c\n");
    repo.write("sub/s.c", "int s;\n");
    repo.write("sub/t.c", "int t;\n");
    repo.commit_all();
    repo.write("sub/s.c", "int s; \n");
    repo.write("sub/t.c", "int t; \n");
    ToolRun run;
    // The edits above are not staged, which a --diff run accepts. With --diff the -v lists go to
    // standard error, so they are looked for there and not in the output.
    run.args = {"-v", "--diff"};
    run.subdirectory = "sub";

    ChildResult result = repo.run_tool_with(run);

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err.rfind(k_ignoring_header + "\n    sub/t.c\n" + k_running_header + "\n    sub/s.c\n", 0), 0u)
        << result.err;
    EXPECT_EQ(repo.formatter_log(), "-list-ignored sub/s.c sub/t.c\n--lines=1:1 --assume-filename=sub/s.c\n");
}

// An added line "++ fake/name.c" appears in the diff as "+++ fake/name.c", which looks like a
// file header; the ranges after it still belong to a.c.
TEST(Discovery, AddedLineThatLooksLikeAFileHeaderKeepsTheFileAndRanges)
{
    TempRepo repo;
    repo.write("a.c", "int a;\nint b;\nint c;\nint d;\n");
    repo.write("b.c", "int x;\n");
    repo.commit_all();
    repo.write("a.c", "int a;\n++ fake/name.c \n\tint b;\nint c;\n\tint d; \n");
    // A second changed file checks that the real header after the misleading line is still
    // recognised.
    repo.write("b.c", "\tint x;\n");
    repo.git({"add", "-A"});

    ChildResult result = repo.run_tool({"-v", "--jobs=1"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(repo.formatter_log(), "-list-ignored a.c b.c\n--lines=2:3 --lines=5:5 --assume-filename=a.c\n--lines=1:1 --assume-filename=b.c\n");
    EXPECT_EQ(repo.read("a.c"), "int a;\n++ fake/name.c\n    int b;\nint c;\n    int d;\n");
    EXPECT_EQ(repo.read("b.c"), "    int x;\n");
    EXPECT_EQ(result.out.rfind(k_running_header + "\n    a.c\n    b.c\nold tree: ", 0), 0u) << result.out;
}

}  // namespace
}  // namespace gvf::testing
