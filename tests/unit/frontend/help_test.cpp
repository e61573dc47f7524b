/*
 * Compares the help and version output with full copies of the expected text and checks which
 * words bring them up. help_text joins the usage line, the description and the option list; the
 * parser writes that text, or the version line, to standard output and stops with status 0. The
 * parser tests use parse_until_stop, which returns the status and both output texts of the stop.
 * Any change to an option's wording, order or layout therefore has to be made in the expected text
 * here too.
 */
#include "frontend/help.hpp"

#include "parse_until_stop.hpp"
#include "support/project_version.hpp"

#include "commands/fatal.hpp"
#include "frontend/parse_options.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace gvf::frontend {
namespace {

// A copy of the description as the help must show it, kept apart from the product's constant
// so that an accidental edit of either is caught.
const char* const k_expected_description = R"(
If zero or one commits are given, run varn-format on all lines that differ
between the working directory and <commit>, which defaults to HEAD.  Changes are
only applied to the working directory; the index is never changed, except by
--each-commit (undo that with git reset --keep ORIG_HEAD).

Examples:
  To format staged changes, i.e everything that's been `git add`ed:
    git varn-format --staged

  To also format everything touched in the most recent commit:
    git varn-format HEAD~1

  If you're on a branch off main, to format everything touched on your branch:
    git varn-format main

If two commits are given (requires --diff, --diffstat or --report), run
varn-format on all lines in the second <commit> that differ from the first
<commit>.  A range stands for two commits: A..B for A and B, A...B for their
merge base and B, and A^! for the first parent of A and A:
    git varn-format --diff main...HEAD

With --merge-base, the diff starts at the merge base of <commit> and HEAD (of the
two commits, when two are given): everything your branch changed since it left
main, uncommitted work included:
    git varn-format --merge-base main

With --each-commit, every commit since the branch left <commit> is formatted on
the lines it changed, oldest first, as new commits with the same authors and
messages; HEAD, the index and the working tree move to them:
    git varn-format --each-commit main

Renamed and copied files keep their history: a file moved with edits has only
the edited lines formatted, and a pure rename has none.

The following git-config settings set the default of the corresponding option:
  varnFormat.binary
  varnFormat.commit
  varnFormat.extensions
  varnFormat.style
  varnFormat.jobs
  varnFormat.confine
  varnFormat.untracked
)";

// The arguments and options after the description: table order, texts at column 30, and a
// text that would pass column 100 continued on the next line at the same column.
const char* const k_expected_arguments_and_options = R"(
positional arguments:
  <commit>                    revision from which to compute the diff
  <file>...                   if specified, only consider differences in these files

options:
  -h, --help                  show this help message and exit
  --version                   show the program's version number and exit
  --binary BINARY             path to varn-format
  --commit COMMIT             default commit to use if none is specified
  --diff                      print a diff instead of applying the changes
  --diffstat                  print a diffstat instead of applying the changes
  --confine                   keep only the formatter's edits that touch the changed lines
  --no-confine                keep all the formatter's edits (over varnFormat.confine)
  --extensions EXTENSIONS     comma-separated list of file extensions to format, excluding the
                              period and case-insensitive
  -f, --force                 allow changes to unstaged files
  -m, --merge                 merge the formatting into files with unstaged changes
  -p, --patch                 select hunks interactively
  -q, --quiet                 print less information
  --staged, --cached          format lines in the stage instead of the working dir
  --style STYLE               passed to varn-format
  -u, --untracked             also format untracked files not ignored by Git (working tree only)
  --no-untracked              only untracked files that are named (over varnFormat.untracked)
  -v, --verbose               print extra information
  --diff_from_common_commit   diff from the last common commit for commits in separate branches
                              rather than the exact point of the commits
  --diff-from-common-commit   the same as --diff_from_common_commit
  --merge-base                diff from the merge base of <commit> and HEAD, or of the two commits
  --each-commit               format every commit since <commit> on the lines it changed, making new
                              commits and moving HEAD to them (the one mode that changes the index)
  -j N, --jobs N              number of files to format at the same time (default: varnFormat.jobs,
                              else the number of online processors)
  --report FORMAT             print a report in FORMAT (github, sarif, gitlab or json) instead of
                              applying the changes
  --install-hook[=MODE]       install the pre-commit hook (MODE: check, the default, or fix)
  --undo                      put back the files the last run replaced
)";

TEST(Help, TextsAreExact)
{
    // The constant has no "usage: " in front and no newline at the end; the help text and the
    // error output add both around it.
    EXPECT_EQ(k_usage, "git varn-format [OPTIONS] [<commit>] [<commit>|--staged] [--] [<file>...]");
    // The raw string begins with a newline right after its opening parenthesis, so the description
    // itself starts with an empty line.
    EXPECT_EQ(k_description, k_expected_description);
}

TEST(Help, UsageDescriptionThenArgumentsThenOptionsInTableOrder)
{
    // The parts are joined with no separators of their own. The empty lines between usage,
    // description and arguments come from the newline at the start of each later part, so removing
    // one of those would run two sections together.
    EXPECT_EQ(help_text(), "usage: " + std::string(k_usage) + "\n" + k_expected_description +
                               k_expected_arguments_and_options);
}

// A terminal of 100 columns shows every line whole.
TEST(Help, LinesFitInOneHundredColumns)
{
    // help_text ends its lines with '\n', and getline removes it, so the limit applies to the
    // visible text alone. The text is plain ASCII, which makes the byte count equal to the number
    // of columns.
    std::istringstream lines(help_text());
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 100U) << line;
    }
}

TEST(Help, HelpWordsWriteTheHelpAndStopWithStatus0)
{
    // "--he" is enough because no other option starts that way, and "-vh" reaches the h after
    // handling the v. Other options or a file name around the word do not prevent the stop.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"-h"}, {"--help"}, {"--he"}, {"-v", "--help", "a.c"}, {"-vh"}}) {
        SCOPED_TRACE(::testing::PrintToString(words));
        // Asking for help ends parsing through the same kind of stop as an error, but with status
        // 0 and the text on standard output. That is why the error text must be empty.
        Stopped stopped = parse_until_stop(words);
        EXPECT_EQ(stopped.status, 0);
        EXPECT_EQ(stopped.out, help_text());
        EXPECT_EQ(stopped.err, "");
    }
}

// The version is the project's, as CMakeLists.txt sets it; the first of --help and --version wins.
TEST(Help, VersionWordsWriteTheProjectVersionAndStopWithStatus0)
{
    // The number comes from the build's project version, so a new release needs no change in this
    // test.
    const std::string version_line = "git-varn-format " + gvf::testing::project_version() + "\n";
    // An empty version would make the expected line meaningless, so the test ends here in that
    // case.
    ASSERT_NE(gvf::testing::project_version(), "");
    // "--versi" is long enough to rule out --verbose; the shortest usable form is "--vers". With
    // "--version" ahead of "--help", the version is written and the help is not.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"--version"}, {"--versi"}, {"-v", "--version", "a.c"}, {"--version", "--help"}}) {
        SCOPED_TRACE(::testing::PrintToString(words));
        Stopped stopped = parse_until_stop(words);
        EXPECT_EQ(stopped.status, 0);
        EXPECT_EQ(stopped.out, version_line);
        EXPECT_EQ(stopped.err, "");
    }
    // The opposite order gives the help, which shows that the first word decides and neither
    // option has priority.
    EXPECT_EQ(parse_until_stop({"--help", "--version"}).out, help_text());

    // "--ver" could be --verbose as well.
    Stopped ambiguous = parse_until_stop({"--ver"});
    // An ambiguous abbreviation is a usage error, so it stops with status 2 and not with the
    // version's 0.
    EXPECT_EQ(ambiguous.status, 2);
    // The candidates are named in the order of the option table, where --version precedes
    // --verbose; alphabetical order would reverse them.
    EXPECT_NE(ambiguous.err.find("ambiguous option: --ver could match --version, --verbose"), std::string::npos)
        << ambiguous.err;
}

}  // namespace
}  // namespace gvf::frontend
