#include "frontend/help.hpp"

#include "parse_until_stop.hpp"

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
only applied to the working directory, or in the stage/index.

Examples:
  To format staged changes, i.e everything that's been `git add`ed:
    git varn-format

  To also format everything touched in the most recent commit:
    git varn-format HEAD~1

  If you're on a branch off main, to format everything touched on your branch:
    git varn-format main

If two commits are given (requires --diff), run varn-format on all lines in the
second <commit> that differ from the first <commit>.  A range stands for two
commits: A..B for A and B, A...B for their merge base and B, and A^! for the
first parent of A and A:
    git varn-format --diff main...HEAD

With --merge-base, the diff starts at the merge base of <commit> and HEAD (of the
two commits, when two are given): everything your branch changed since it left
main, uncommitted work included:
    git varn-format --merge-base main

Renamed and copied files keep their history: a file moved with edits has only
the edited lines formatted, and a pure rename has none.

The following git-config settings set the default of the corresponding option:
  varnFormat.binary
  varnFormat.commit
  varnFormat.extensions
  varnFormat.style
)";


TEST(Help, TextsAreExact)
{
    EXPECT_EQ(k_usage, "git varn-format [OPTIONS] [<commit>] [<commit>|--staged] [--] [<file>...]");
    EXPECT_EQ(k_description, k_expected_description);
}

TEST(Help, UsageDescriptionThenArgumentsThenOptionsInTableOrder)
{
    const std::string help = help_text();
    const std::string head = "usage: " + std::string(k_usage) + "\n" + k_expected_description;
    ASSERT_EQ(help.substr(0, head.size()), head);

    // Every later piece must come after the one before it.
    const std::vector<std::string> pieces = {
        "<commit>",
        "revision from which to compute the diff",
        "<file>...",
        "if specified, only consider differences in these files",
        "-h",
        "--help",
        "--binary",
        "path to varn-format",
        "--commit",
        "default commit to use if none is specified",
        "--diff",
        "print a diff instead of applying the changes",
        "--diffstat",
        "print a diffstat instead of applying the changes",
        "--extensions",
        "comma-separated list of file extensions to format, excluding the period and case-insensitive",
        "-f",
        "--force",
        "allow changes to unstaged files",
        "-p",
        "--patch",
        "select hunks interactively",
        "-q",
        "--quiet",
        "print less information",
        "--staged",
        "--cached",
        "format lines in the stage instead of the working dir",
        "--style",
        "passed to varn-format",
        "-v",
        "--verbose",
        "print extra information",
        "--diff_from_common_commit",
        "diff from the last common commit for commits in separate branches rather than the exact point of the "
        "commits",
        "--diff-from-common-commit",
        "the same as --diff_from_common_commit",
        "--merge-base",
        "diff from the merge base of <commit> and HEAD, or of the two commits",
    };
    std::size_t position = head.size();
    for (const std::string& piece : pieces) {
        SCOPED_TRACE(piece);
        std::size_t found = help.find(piece, position);
        ASSERT_NE(found, std::string::npos) << help;
        position = found + piece.size();
    }
    EXPECT_EQ(help.back(), '\n');
}

TEST(Help, HelpWordsWriteTheHelpAndStopWithStatus0)
{
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"-h"}, {"--help"}, {"--he"}, {"-v", "--help", "a.c"}, {"-vh"}}) {
        SCOPED_TRACE(::testing::PrintToString(words));
        Stopped stopped = parse_until_stop(words);
        EXPECT_EQ(stopped.status, 0);
        EXPECT_EQ(stopped.out, help_text());
        EXPECT_EQ(stopped.err, "");
    }
}

}  // namespace
}  // namespace gvf::frontend
