// The front end end to end: help, option errors, configuration defaults, the commit and file
// words with the rules that tie them to the options, and the verbosity.

#include "support/project_version.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

namespace fs = std::filesystem;

// Expected both in the help on standard output and beside an option error on standard error, so a
// change of the usage line shows in two tests.
const std::string k_usage = "git varn-format [OPTIONS] [<commit>] [<commit>|--staged] [--] [<file>...]";

// Searched for as one piece, so line breaks, double blanks after a full stop and the order of the
// paragraphs all count. A change of the help text has to be repeated here exactly.
const std::string k_description =
    "\n"
    "If zero or one commits are given, run varn-format on all lines that differ\n"
    "between the working directory and <commit>, which defaults to HEAD.  Changes are\n"
    "only applied to the working directory; the index is never changed, except by\n"
    "--each-commit (undo that with git reset --keep ORIG_HEAD).\n"
    "\n"
    "Examples:\n"
    "  To format staged changes, i.e everything that's been `git add`ed:\n"
    "    git varn-format --staged\n"
    "\n"
    "  To also format everything touched in the most recent commit:\n"
    "    git varn-format HEAD~1\n"
    "\n"
    "  If you're on a branch off main, to format everything touched on your branch:\n"
    "    git varn-format main\n"
    "\n"
    "If two commits are given (requires --diff, --diffstat or --report), run\n"
    "varn-format on all lines in the second <commit> that differ from the first\n"
    "<commit>.  A range stands for two commits: A..B for A and B, A...B for their\n"
    "merge base and B, and A^! for the first parent of A and A:\n"
    "    git varn-format --diff main...HEAD\n"
    "\n"
    "With --merge-base, the diff starts at the merge base of <commit> and HEAD (of the\n"
    "two commits, when two are given): everything your branch changed since it left\n"
    "main, uncommitted work included:\n"
    "    git varn-format --merge-base main\n"
    "\n"
    "With --each-commit, every commit since the branch left <commit> is formatted on\n"
    "the lines it changed, oldest first, as new commits with the same authors and\n"
    "messages; HEAD, the index and the working tree move to them:\n"
    "    git varn-format --each-commit main\n"
    "\n"
    "Renamed and copied files keep their history: a file moved with edits has only\n"
    "the edited lines formatted, and a pure rename has none.\n"
    "\n"
    "The following git-config settings set the default of the corresponding option:\n"
    "  varnFormat.binary\n"
    "  varnFormat.commit\n"
    "  varnFormat.extensions\n"
    "  varnFormat.style\n"
    "  varnFormat.jobs\n"
    "  varnFormat.confine\n"
    "  varnFormat.untracked\n";

// rfind with position 0 can match only at the very start of the text; later lines are found by the
// newline before them. A prefix in the middle of a line, such as "error:" after other words,
// therefore does not count.
bool has_line_starting_with(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0 || text.find("\n" + prefix) != std::string::npos;
}

// Reads the whole file and writes it back longer, so the file has to exist already. Paths are
// relative to the working copy, which also reaches .git/config.
void append(TempRepo& repo, const std::string& relative, const std::string& text)
{
    repo.write(relative, repo.read(relative) + text);
}

// a.c: one line in the first commit, two in the second, and a third line with a trailing blank
// in the working tree only (not staged). foo.c follows the same pattern. The first commit
// carries the annotated tag v1.
void make_two_commits_and_an_edit(TempRepo& repo)
{
    repo.write("a.c", "int a;\n");
    repo.write("foo.c", "int f;\n");
    repo.commit_all();
    // Tagged before the second commit, so v1 names the same commit as HEAD~1. With -a the tag is
    // an object of its own, which has to be followed to reach the commit.
    repo.git({"tag", "-a", "v1", "-m", "first"});
    repo.write("a.c", "int a;\n\tint b;\n");
    repo.write("foo.c", "int f;\n\tint g;\n");
    repo.commit_all();
    repo.write("a.c", "int a;\n\tint b;\nint c; \n");
    repo.write("foo.c", "int f;\n\tint g;\nint h; \n");
}

// The long texts are checked in two ways: the usage and the description as whole blocks, then
// selected pieces by their order. The option words are looked for last, wherever they stand.
TEST(FrontEnd, HelpListsUsageDescriptionPositionalsAndOptionsInOrder)
{
    TempRepo repo;

    ChildResult result = repo.run_tool({"-h"});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find(k_usage), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(k_description), std::string::npos) << result.out;
    // Pieces ending in a newline also fix where the help text wraps. The others may be followed by
    // anything.
    const std::vector<std::string> in_order = {
        k_usage,
        "revision from which to compute the diff",
        "if specified, only consider differences in these files",
        "-h, --help",
        "show the program's version number and exit",
        "path to varn-format",
        "default commit to use if none is specified",
        "print a diff instead of applying the changes",
        "print a diffstat instead of applying the changes",
        "keep only the formatter's edits that touch the changed lines",
        "comma-separated list of file extensions to format, excluding the\n",
        "period and case-insensitive\n",
        "allow changes to unstaged files",
        "merge the formatting into files with unstaged changes",
        "select hunks interactively",
        "print less information",
        "format lines in the stage instead of the working dir",
        "passed to varn-format",
        "print extra information",
        "diff from the last common commit for commits in separate branches\n",
        "rather than the exact point of the commits\n",
        "format every commit since <commit> on the lines it changed, making new\n",
        "number of files to format at the same time (default: varnFormat.jobs,\n",
        "else the number of online processors)\n",
    };
    // The search resumes behind the end of the previous match, so a piece that stands only before
    // its predecessor is not found. ASSERT stops at the first miss, since the later positions
    // would mean nothing.
    std::size_t position = 0;
    for (const std::string& text : in_order) {
        SCOPED_TRACE(text);
        std::size_t found = result.out.find(text, position);
        ASSERT_NE(found, std::string::npos) << result.out;
        position = found + text.size();
    }
    // No order is asked for here, only that each spelling appears somewhere in the help.
    for (const char* words : {"-f, --force", "-m, --merge", "-p, --patch", "-q, --quiet", "-v, --verbose", "--cached",
                              "--diff_from_common_commit", "--staged", "--version", "-j N, --jobs N"}) {
        EXPECT_NE(result.out.find(words), std::string::npos) << words;
    }
    // An empty log shows that help was answered without starting the formatter, not even for the
    // ignore-list query.
    EXPECT_EQ(repo.formatter_log(), "");
}

// Git runs the tool for --version (only --help it answers itself), in a repository or outside one.
TEST(FrontEnd, VersionPrintsTheProjectVersionWithStatus0)
{
    TempRepo repo;
    // The first directory is the working copy, the second the one around it, which holds no
    // repository of its own.
    for (const std::string& directory : {repo.path(), repo.root()}) {
        SCOPED_TRACE(directory);
        ChildRequest request;
        // Started through git rather than directly, so the test also covers that Git finds the
        // subcommand and hands the option on.
        request.words = {"git", "varn-format", "--version"};
        request.directory = directory;
        request.environment = repo.environment(ToolRun{});
        ChildResult result = run_child(request);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "git-varn-format " + project_version() + "\n");
        EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(repo.formatter_log(), "");
}

// A word the parser rejects ends the run with status 2, an empty standard output, and the usage
// together with an error line on standard error. The exact wording of that error line is left
// open.
TEST(FrontEnd, OptionErrorsShowUsageAndAnErrorLineOnStandardError)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"unknown long option", {"--nope"}},
        {"unknown short option", {"-x"}},
        {"option lacking its value", {"--binary"}},
        {"ambiguous shortening of --staged and --style", {"--st=file"}},
        {"the -- split comes before parsing, so --style lacks its value", {"--style", "--", "a.c"}},
    };
    // One repository serves the whole table, because the runs are expected to stop at parsing and
    // leave nothing behind for the next row.
    TempRepo repo;
    repo.write("a.c", "int a;\n");
    repo.commit_all();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult result = repo.run_tool(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(k_usage), std::string::npos) << result.err;
        EXPECT_TRUE(has_line_starting_with(result.err, "error:")) << result.err;
    }
    EXPECT_EQ(repo.formatter_log(), "");
}

// Settings are read before help is printed, so a configuration Git cannot parse wins over -h and
// leaves standard output empty.
TEST(FrontEnd, FailingGitConfigEndsEvenAHelpRequest)
{
    TempRepo repo;
    // The section header lacks its closing bracket, which makes the whole file unreadable to Git.
    // It is appended after the repository is set up, since Git commands in it fail from here on.
    append(repo, ".git/config", "[varnFormat\n");
    // Git itself refuses to start any subcommand on a broken configuration, so the built tool is
    // started directly to reach its own `git config` call.
    ChildRequest request;
    request.words = {TempRepo::tool_dir() + "/git-varn-format", "-h"};
    request.directory = repo.path();
    request.environment = repo.environment(ToolRun{});

    ChildResult result = run_child(request);

    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // The expected text ends before the number, so the test does not depend on the exit status Git
    // chooses for a broken file.
    EXPECT_TRUE(has_line_starting_with(result.err, "error: `git config --list --null` returned ")) << result.err;
    EXPECT_NE(result.err.find("bad config"), std::string::npos) << result.err;
}

TEST(FrontEnd, ConfigurationDefaultsReachTheFormatter)
{
    struct Case {
        std::string name;
        // Written to the .gitconfig of the home directory beside the working copy, so a row can
        // set the same key globally and in the repository and see which value wins.
        std::string global_config;
        std::string repo_config;  // appended to .git/config
        std::vector<std::string> args;
        int status;
        std::string log;
    };
    // One query names both candidates, then one call follows for each file. Rows whose setting
    // must have no effect expect exactly this log.
    const std::string plain = "-list-ignored a.c foo.c\n--lines=3:3 --assume-filename=a.c\n--lines=3:3 --assume-filename=foo.c\n";
    // In the row with extensions = h neither .c file qualifies, so the query is logged without
    // names, no formatting call follows and the status is 0. The row with --extensions=C gives the
    // plain log, because case does not matter.
    const std::vector<Case> cases = {
        {"no configuration", "", "", {}, 1, plain},
        {"style from the repository", "", "[varnFormat]\n\tstyle = house\n", {}, 1,
         "-list-ignored a.c foo.c\n--style=house --lines=3:3 --assume-filename=a.c\n--style=house --lines=3:3 --assume-filename=foo.c\n"},
        {"style option wins over the configuration", "", "[varnFormat]\n\tstyle = house\n", {"--style=file"}, 1,
         "-list-ignored a.c foo.c\n--style=file --lines=3:3 --assume-filename=a.c\n--style=file --lines=3:3 --assume-filename=foo.c\n"},
        {"section and key in any case", "", "[VarnFormat]\n\tStyle = mixed\n", {}, 1,
         "-list-ignored a.c foo.c\n--style=mixed --lines=3:3 --assume-filename=a.c\n--style=mixed --lines=3:3 --assume-filename=foo.c\n"},
        {"style from the global configuration", "[varnFormat]\n\tstyle = global\n", "", {}, 1,
         "-list-ignored a.c foo.c\n--style=global --lines=3:3 --assume-filename=a.c\n--style=global --lines=3:3 --assume-filename=foo.c\n"},
        {"repository configuration listed last wins", "[varnFormat]\n\tstyle = global\n",
         "[varnFormat]\n\tstyle = local\n", {}, 1,
         "-list-ignored a.c foo.c\n--style=local --lines=3:3 --assume-filename=a.c\n--style=local --lines=3:3 --assume-filename=foo.c\n"},
        {"same key twice in one file: the later wins", "", "[varnFormat]\n\tstyle = one\n\tstyle = two\n", {}, 1,
         "-list-ignored a.c foo.c\n--style=two --lines=3:3 --assume-filename=a.c\n--style=two --lines=3:3 --assume-filename=foo.c\n"},
        {"empty configured style gives no style word", "", "[varnFormat]\n\tstyle =\n", {}, 1, plain},
        {"commit from the configuration", "", "[varnFormat]\n\tcommit = HEAD~1\n", {}, 1,
         "-list-ignored a.c foo.c\n--lines=2:3 --assume-filename=a.c\n--lines=2:3 --assume-filename=foo.c\n"},
        {"commit option wins over the configuration", "", "[varnFormat]\n\tcommit = HEAD~1\n", {"--commit=HEAD"},
         1, plain},
        {"extensions from the configuration", "", "[varnFormat]\n\textensions = h\n", {}, 0, "-list-ignored\n"},
        {"extensions option wins over the configuration", "", "[varnFormat]\n\textensions = h\n",
         {"--extensions=C"}, 1, plain},
        {"other keys of the section are ignored", "", "[varnFormat]\n\tstyles = x\n\tdiff = true\n", {}, 1, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo repo;
        make_two_commits_and_an_edit(repo);
        repo.write("../home/.gitconfig", c.global_config);
        // Added at the end of the repository's own file, so the settings that Git needs to work in
        // it stay in place.
        append(repo, ".git/config", c.repo_config);
        // --diff leaves the files as they are, and a single job keeps the formatting calls in file
        // order; with more jobs the log could list foo.c before a.c.
        std::vector<std::string> args = {"--diff", "--jobs=1"};
        // The row's own words come after the fixed ones, so file words and a "--" in a row still
        // end the command line.
        args.insert(args.end(), c.args.begin(), c.args.end());

        ChildResult result = repo.run_tool(args);

        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(repo.formatter_log(), c.log);
    }
}

// The formatter path is made absolute before the run moves to the top level: against the
// directory the run started in when the command line gives it, against the top level when the
// configuration does. A wrapper script records the path it was started by.
// A text setting written without "=" (Git reads it as "true") would make "true" the formatter,
// the style or the base; it stops the run in Git's words, unless the command line sets it.
TEST(FrontEnd, TextSettingsWithoutAValueStopTheRun)
{
    // A row pairs a key with the option that sets the same thing, so that both halves of the rule,
    // stopping and overriding, are tested on one configuration.
    struct Case {
        std::string key;
        std::string option;  // the command-line word that overrides it
    };
    const std::vector<Case> cases = {
        {"binary", "--binary=varn-format"}, {"style", "--style=file"}, {"commit", "--commit=HEAD"},
        {"extensions", "--extensions=c"},  {"jobs", "--jobs=2"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.key);
        TempRepo repo;
        make_two_commits_and_an_edit(repo);
        // Writes the key alone on its line, for example "style" below the section header, with no
        // "=". That differs from "style =", which is an empty value and is accepted.
        append(repo, ".git/config", "[varnFormat]\n\t" + row.key + "\n");

        ChildResult stopped = repo.run_tool({"--diff"});
        EXPECT_EQ(stopped.status, 2);
        EXPECT_EQ(stopped.out, "");
        EXPECT_EQ(stopped.err, "error: missing value for 'varnFormat." + row.key + "'\n");
        // The run ends before the ignore-list query, so no formatter has seen the repository yet.
        EXPECT_EQ(repo.formatter_log(), "");

        // The broken setting is still in the file; only the added option differs from the run
        // above. Status 1 shows that the run got as far as finding a formatting change.
        EXPECT_EQ(repo.run_tool({"--diff", row.option}).status, 1);
    }
}

// The rows spell the same script differently, and the script notes the path it was started by. The
// run starts in sub, so a configured path has to begin with sub/, while one on the command line
// leaves it out. The expected path is the same for them all.
TEST(FrontEnd, FormatterPathWithADirectoryPartResolvesAgainstTheStartingDirectory)
{
    struct Case {
        std::string name;
        std::string configured;  // varnFormat.binary, empty for none
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"configured relative path", "sub/tools/fmt", {}},
        {"configured path with . and repeated slashes", "./sub//tools/fmt", {}},
        {"configured path through ..", "sub/../sub/tools/fmt", {}},
        {"path on the command line", "", {"--binary=tools/fmt"}},
        {"command line wins over the configuration", "nosuch/fmt", {"--binary=tools/fmt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo repo;
        repo.write("a.c", "int a;\n");
        repo.write("sub/keep.txt", "");
        repo.commit_all();
        repo.write("a.c", "int a; \n");
        // Kept outside the working copy, so the log does not turn up there as one more untracked
        // file.
        const std::string started_by_log = repo.root() + "/started-by.log";
        repo.write("sub/tools/fmt", "#!/bin/sh\nprintf '%s\\n' \"$0\" >> '" + started_by_log + "'\nexec '" +
                                        TempRepo::stand_in_dir() + "/varn-format' \"$@\"\n");
        // Without the execute permission the script could not be started by its path.
        fs::permissions(repo.path("sub/tools/fmt"), fs::perms::owner_all);
        // An empty field means that the setting is left out, not that it is set to an empty text.
        if (!c.configured.empty()) {
            repo.git({"config", "varnFormat.binary", c.configured});
        }
        ToolRun run;
        run.args = {"--diff"};
        run.args.insert(run.args.end(), c.args.begin(), c.args.end());
        // The starting directory is what separates the two rules: from the top level, a path on
        // the command line and a configured one would resolve alike.
        run.subdirectory = "sub";

        ChildResult result = repo.run_tool_with(run);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        // canonical resolves symbolic links in the path of the temporary directory, which on some
        // systems is itself reached through one. The tail has to come out without ".", ".." or
        // doubled slashes, however the row spelled it.
        const std::string expected = fs::canonical(repo.path("sub")).string() + "/tools/fmt\n";
        // The path is logged twice because the formatter starts twice, once for the ignore-list
        // query and once for a.c. Both starts have to use the absolute path.
        EXPECT_EQ(repo.read("../started-by.log"), expected + expected);
        EXPECT_EQ(repo.formatter_log(), "-list-ignored a.c\n--lines=1:1 --assume-filename=a.c\n");
    }
}

// Whole messages are compared, so the table also fixes which rule is reported when several are
// broken.
TEST(FrontEnd, ArgumentRuleViolationsStopWithTheirMessages)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Too many commits are reported before anything else: three commits with --diff and --staged
    // give the count message, not the one about --staged. A "--" changes the wording too. Without
    // it a word might have been a file, so the message says "commit or filename"; before it the
    // word can only be a commit, so even the existing file a.c is "not a commit".
    const std::vector<Case> cases = {
        {{"HEAD~1", "main", "foo.c"}, "error: --diff, --diffstat or --report is required when two commits are given\n"},
        {{"HEAD~1", "HEAD"}, "error: --diff, --diffstat or --report is required when two commits are given\n"},
        {{"HEAD~1", "HEAD", "main"}, "error: at most two commits allowed; 3 given\n"},
        {{"--diff", "--staged", "HEAD~1", "HEAD", "main"}, "error: at most two commits allowed; 3 given\n"},
        {{"HEAD~1", "HEAD", "main", "--"}, "error: at most two commits allowed; 3 given\n"},
        {{"--staged", "HEAD~1", "HEAD"}, "error: --staged is not allowed when two commits are given\n"},
        {{"--diff", "--cached", "HEAD~1", "HEAD"}, "error: --staged is not allowed when two commits are given\n"},
        {{"--diff_from_common_commit", "HEAD"},
         "error: --diff_from_common_commit is only allowed when two commits are given\n"},
        {{"--diff_from_common_commit"},
         "error: --diff_from_common_commit is only allowed when two commits are given\n"},
        {{"HEAD^{tree}"}, "error: `HEAD^{tree}` is a tree, but a commit or filename was expected\n"},
        {{"HEAD:a.c"}, "error: `HEAD:a.c` is a blob, but a commit or filename was expected\n"},
        {{"HEAD", "HEAD^{tree}"}, "error: `HEAD^{tree}` is a tree, but a commit or filename was expected\n"},
        {{"nosuch", "--"}, "error: 'nosuch' is not a commit\n"},
        {{"HEAD", "nosuch", "--", "a.c"}, "error: 'nosuch' is not a commit\n"},
        {{"--commit=nosuch", "--", "a.c"}, "error: 'nosuch' is not a commit\n"},
        {{"HEAD^{tree}", "--"}, "error: 'HEAD^{tree}' is a tree, but a commit was expected\n"},
        {{"a.c", "--"}, "error: 'a.c' is not a commit\n"},
    };
    // One repository is enough for the table, since a run that breaks a rule must not write. The
    // checks after the loop confirm it for the whole series.
    TempRepo repo;
    repo.write("a.c", "int a;\n");
    repo.write("foo.c", "int f;\n");
    repo.commit_all();
    // The second commit is what makes HEAD~1 a valid revision; with one commit, the rows using it
    // would fail for another reason.
    repo.write("a.c", "int a;\nint b;\n");
    repo.commit_all();
    repo.write("a.c", "int a;\nint b;\nint c; \n");
    for (const Case& c : cases) {
        // The trace shows the words of the failing row, since the rows have no names.
        std::string joined;
        for (const std::string& arg : c.args) {
            joined += arg + " ";
        }
        SCOPED_TRACE(joined);
        ChildResult result = repo.run_tool(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_EQ(repo.formatter_log(), "");
    EXPECT_EQ(repo.read("a.c"), "int a;\nint b;\nint c; \n");
}

// A word Git knows neither as a revision nor as a path stops the run in the tool's words; a
// path Git refuses for a reason of its own (outside the repository) keeps Git's message.
TEST(FrontEnd, WordThatIsNeitherRevisionNorPathStopsInTheToolsWords)
{
    TempRepo repo;
    repo.write("a.c", "int a;\n");
    repo.commit_all();
    // Only a plain word gets the hint, because it may be the name of a deleted file. The forms
    // with "..", "..." or "^!" are meant as revisions and are reported without it.
    const std::string hint = "hint: a file that is not in the working tree goes after \"--\"\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // HEAD~3 fails because the repository has a single commit. In the last row the path is
    // canonical, since Git prints the real location of the working tree.
    for (const Case& c : std::vector<Case>{
             {{"mian"}, "error: 'mian' is not a commit or a file\n" + hint},
             {{"HEAD", "mian"}, "error: 'mian' is not a commit or a file\n" + hint},
             {{"--diff", "mian^!"}, "error: 'mian^!' is not a commit or a file\n"},
             {{"--diff", "HEAD~3..HEAD"}, "error: 'HEAD~3..HEAD' is not a commit or a file\n"},
             {{"--diff", "HEAD...mian"}, "error: 'HEAD...mian' is not a commit or a file\n"},
             {{"../home"}, "fatal: ../home: '../home' is outside repository at '" +
                               fs::canonical(repo.path()).string() + "'\n"},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ChildResult result = repo.run_tool(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // The message has to be the whole of standard error, so Git's own complaint about the same
        // word must not appear beside the tool's.
        EXPECT_EQ(result.err, c.err);
    }
    // Sorting the words into commits and files is finished before the formatter is first asked
    // about ignored files.
    EXPECT_EQ(repo.formatter_log(), "");
}

// Which words become commits and which files shows in the formatter's calls: the base fixes the
// line ranges (the first commit or HEAD~1 gives 2:3, HEAD gives 3:3), the files the names.
TEST(FrontEnd, CommitAndFileWordsChooseTheBaseAndTheFiles)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string log;
    };
    // What a run over both files from the first commit logs. The rows with v1 expect the same as
    // the one with HEAD~1, because the tag and HEAD~1 lead to one commit.
    const std::string both_from_first = "-list-ignored a.c foo.c\n--lines=2:3 --assume-filename=a.c\n--lines=2:3 --assume-filename=foo.c\n";
    // In the first row foo.c comes first, so HEAD after it is taken as a path. The base therefore
    // stays the configured HEAD~1 and gives 2:3; had HEAD been taken as the commit, the range
    // would be 3:3. In the second row the order is reversed, and HEAD does become the base.
    const std::vector<Case> cases = {
        {"an existing file first makes every later word a path", {"--commit=HEAD~1", "foo.c", "HEAD"},
         "-list-ignored foo.c\n--lines=2:3 --assume-filename=foo.c\n"},
        {"revisions are taken up to the first path", {"HEAD", "foo.c"}, "-list-ignored foo.c\n--lines=3:3 --assume-filename=foo.c\n"},
        {"annotated tag as a commit", {"v1"}, both_from_first},
        {"annotated tag as a commit before --", {"v1", "--"}, both_from_first},
        {"commit then -- and a file", {"--commit=v1", "HEAD", "--", "a.c"}, "-list-ignored a.c\n--lines=3:3 --assume-filename=a.c\n"},
        {"only -- and a file: the default commit", {"--commit=HEAD~1", "--", "a.c"},
         "-list-ignored a.c\n--lines=2:3 --assume-filename=a.c\n"},
        {"-- with nothing after it covers every file", {"--commit=HEAD~1", "--"}, both_from_first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo repo;
        make_two_commits_and_an_edit(repo);
        // Neither option affects how words are sorted. --diff keeps the files unwritten, and one
        // job keeps the log in file order.
        std::vector<std::string> args = {"--diff", "--jobs=1"};
        args.insert(args.end(), c.args.begin(), c.args.end());

        ChildResult result = repo.run_tool(args);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        // Base and files are checked together here: the numbers in the log show the first, the
        // names the second.
        EXPECT_EQ(repo.formatter_log(), c.log);
    }
}

// With both output options given, the diff is what gets printed. The second commit is the content
// that is formatted, so the unstaged third line plays no part.
TEST(FrontEnd, TwoCommitsWithDiffAndDiffstatShowTheDiff)
{
    TempRepo repo;
    make_two_commits_and_an_edit(repo);

    ChildResult result = repo.run_tool({"--diffstat", "--diff", "--jobs=1", "HEAD~1", "HEAD"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("diff --git a/a.c b/a.c\n"), std::string::npos) << result.out;
    // The tab becomes four blanks. The leading newline in the searched text makes sure that the
    // minus sign starts a line of the diff.
    EXPECT_NE(result.out.find("\n-\tint b;\n+    int b;\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("diff --git a/foo.c b/foo.c\n"), std::string::npos) << result.out;
    // The word "changed" belongs to the summary line of a diffstat, so its absence shows that no
    // statistics were printed along with the diff.
    EXPECT_EQ(result.out.find("changed"), std::string::npos) << result.out;
    EXPECT_EQ(repo.formatter_log(),
              "-list-ignored a.c foo.c\n--lines=2:2 --assume-filename=a.c\n--lines=2:2 --assume-filename=foo.c\n");
    EXPECT_EQ(repo.read("a.c"), "int a;\n\tint b;\nint c; \n");
}

// Only the difference of the two counts matters, not the order or the grouping of the letters.
// Above 0 the file list and the tree ids are added, at 0 the changed files are listed with the
// undo line, and below 0 nothing is printed.
TEST(FrontEnd, VerbosityIsVerboseCountMinusQuietCount)
{
    struct Case {
        std::vector<std::string> args;
        std::string out_pattern;  // a regular expression for the whole standard output
    };
    // The dot of the file name is escaped because this is a regular expression. The tree ids are
    // matched by their form, 40 hexadecimal digits, since their values are not the subject of the
    // test.
    const std::string verbose_lines = "Running varn-format on the following files:\n    a\\.c\n"
                                      "old tree: [0-9a-f]{40}\nnew tree: [0-9a-f]{40}\n";
    // Worked out: -vv -q is 2 - 1 = 1 and prints as much as -v; -v -q is 0 and prints as much as
    // no option; -vqq is 1 - 2 = -1 and is silent like -q. k_undo_line is joined in unescaped, so
    // its text is read as part of the pattern.
    const std::vector<Case> cases = {
        {{"-vv", "-q"}, verbose_lines + "changed files:\n    a\\.c\n" + k_undo_line},
        {{"-v"}, verbose_lines + "changed files:\n    a\\.c\n" + k_undo_line},
        {{"-v", "-q"}, "changed files:\n    a\\.c\n" + k_undo_line},
        {{}, "changed files:\n    a\\.c\n" + k_undo_line},
        {{"-q"}, ""},
        {{"-qq"}, ""},
        {{"-vqq"}, ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args) {
            joined += arg + " ";
        }
        SCOPED_TRACE(joined);
        // A new repository for each row, because the run formats a.c in place and a second run
        // would find nothing to change.
        TempRepo repo;
        repo.write("a.c", "int a;\n");
        repo.commit_all();
        repo.write("a.c", "int a;\n\tint b; \n");
        // Staging the edit leaves a.c without unstaged changes, so the tool may write it without
        // --force.
        repo.git({"add", "a.c"});

        ChildResult result = repo.run_tool(c.args);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        // regex_match has to cover the whole output, so one extra line fails the row; the empty
        // pattern accepts only an empty output.
        EXPECT_TRUE(std::regex_match(result.out, std::regex(c.out_pattern))) << result.out;
        // Quiet runs do the same work: the file has to be formatted in the silent rows too.
        EXPECT_EQ(repo.read("a.c"), "int a;\n    int b;\n");
    }
}

// Beside a diff or a diffstat, standard output holds only what Git printed or the one-line
// result, so that `-v --diff > fix.patch` is a patch; the verbose lines go to standard error.
TEST(FrontEnd, VerboseLinesBesideADiffGoToStandardError)
{
    // A row gives one pattern for each stream, so a line that moves from one stream to the other
    // fails on both sides.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out_pattern;  // regular expressions for the whole streams
        std::string err_pattern;
    };
    const std::string trees = "old tree: [0-9a-f]{40}\nnew tree: [0-9a-f]{40}\n";
    const std::string running = "Running varn-format on the following files:\n    a\\.c\n";
    // Four outcomes are covered: a diff, a diffstat, no file left to format, and files already
    // well formatted. The last two have status 0. With the wrong extension the run ends before any
    // tree is written, so no tree ids are expected, while b.c is run through the formatter and
    // does give them.
    const std::vector<Case> cases = {
        {{"-v", "--diff", "--", "a.c"}, 1, "diff --git a/a\\.c b/a\\.c\n(.*\n)*", running + trees},
        {{"-v", "--diffstat", "--", "a.c"}, 1, " a\\.c \\| 2 \\+-\n 1 file changed.*\n", running + trees},
        {{"-v", "--diff", "--extensions=h", "--", "a.c"}, 0, "no modified files to format\n",
         "Ignoring the following files \\(wrong extension, symlink, or ignored by varn-format\\):\n    a\\.c\n"},
        {{"-v", "--diff", "--", "b.c"}, 0, "varn-format did not modify any files\n",
         "Running varn-format on the following files:\n    b\\.c\n" + trees},
    };
    // Shared by the rows, since --diff and --diffstat only print. a.c needs formatting and b.c
    // does not, although both differ from HEAD.
    TempRepo repo;
    repo.write("a.c", "int a;\n");
    repo.write("b.c", "int b;\n");
    repo.commit_all();
    repo.write("a.c", "int a;\n\tint a2; \n");
    repo.write("b.c", "int b;\nint b2;\n");
    for (const Case& c : cases) {
        // The rows carry no names, so the trace prints their words as a list.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ChildResult result = repo.run_tool(c.args);

        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_TRUE(std::regex_match(result.out, std::regex(c.out_pattern))) << result.out;
        EXPECT_TRUE(std::regex_match(result.err, std::regex(c.err_pattern))) << result.err;
    }
    // What standard output held is a patch Git applies.
    ChildResult patch = repo.run_tool({"-v", "--diff"});
    // --check tries the patch against the working tree without changing a file. The patch is read
    // from standard input, exactly as the run above printed it.
    ChildResult applied = git_with_env(repo, {}, {"apply", "--check", "-"}, patch.out);
    EXPECT_EQ(applied.status, 0) << applied.err;
}

}  // namespace
}  // namespace gvf::testing
