/*
 * Checks how command-line words become options, and what is written when they cannot. Accepted
 * word lists are compared with the defaults plus the expected changes, and refused ones go through
 * parse_until_stop, which gives the status and text of the stop. Words from the first "--" on are
 * taken off by split_dash_dash beforehand, so the parser tests work on the part in front of it.
 * The configuration is empty for the lists that `parse` handles, which leaves the built-in values
 * as the starting point.
 */
#include "frontend/parse_options.hpp"

#include "parse_until_stop.hpp"

#include "commands/fatal.hpp"
#include "frontend/help.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace gvf::frontend {
namespace {

using Words = std::vector<std::string>;

// Compares member by member, so a failure names the option that differs. A member is checked only
// if it has a line here, so a new option that the table below should cover needs one as well.
void expect_same_options(const Options& actual, const Options& expected)
{
    EXPECT_EQ(actual.binary, expected.binary);
    EXPECT_EQ(actual.commit, expected.commit);
    EXPECT_EQ(actual.diff, expected.diff);
    EXPECT_EQ(actual.diffstat, expected.diffstat);
    EXPECT_EQ(actual.extensions, expected.extensions);
    EXPECT_EQ(actual.force, expected.force);
    EXPECT_EQ(actual.patch, expected.patch);
    EXPECT_EQ(actual.quiet, expected.quiet);
    EXPECT_EQ(actual.staged, expected.staged);
    EXPECT_EQ(actual.style, expected.style);
    EXPECT_EQ(actual.verbose, expected.verbose);
    EXPECT_EQ(actual.diff_from_common_commit, expected.diff_from_common_commit);
    EXPECT_EQ(actual.merge_base, expected.merge_base);
    EXPECT_EQ(actual.binary_configured, expected.binary_configured);
    EXPECT_EQ(actual.jobs, expected.jobs);
    EXPECT_EQ(actual.args, expected.args);
}

struct Parsed {
    Options options;
    std::string out;
    std::string err;
};

Parsed parse(const Words& words)
{
    std::ostringstream out;
    std::ostringstream err;
    // An empty configuration keeps settings out of the result. A refused word list throws out of
    // this function, so it suits only words that are expected to parse.
    Options options = parse_options(words, {}, out, err);
    return {options, out.str(), err.str()};
}

// The status of the fatal stop that parsing `words` raised, with what it wrote; -1 when none.

TEST(ParseOptions, TableOfWordLists)
{
    struct Case {
        Words words;
        // Applies the expected changes to a copy of the defaults, so a case states just what its
        // words alter.
        std::function<void(Options&)> expect;
    };
    // An exact name wins over longer ones, so "--diff" is accepted although --diffstat also starts
    // with it, while "--diffs" can only be --diffstat. A value starts after the first equals sign,
    // so "--commit=a=b" gives "a=b". For options with a value the last one wins, while -v and -q
    // add up. In "-vj3" the j takes the rest of the word as its value.
    const std::vector<Case> cases = {
        {{}, [](Options&) {}},
        {{"--diff"}, [](Options& o) { o.diff = true; }},
        {{"--diffstat"}, [](Options& o) { o.diffstat = true; }},
        {{"--diffs"}, [](Options& o) { o.diffstat = true; }},
        {{"--diff", "--diffstat"}, [](Options& o) { o.diff = o.diffstat = true; }},
        {{"--diff_"}, [](Options& o) { o.diff_from_common_commit = true; }},
        {{"--diff_from_common_commit"}, [](Options& o) { o.diff_from_common_commit = true; }},
        {{"--diff-from-common-commit"}, [](Options& o) { o.diff_from_common_commit = true; }},
        {{"--diff-"}, [](Options& o) { o.diff_from_common_commit = true; }},
        {{"--merge-base"}, [](Options& o) { o.merge_base = true; }},
        {{"--merge-", "--diff"}, [](Options& o) { o.merge_base = o.diff = true; }},
        {{"--extensions", " C, .h ,"}, [](Options& o) { o.extensions = " C, .h ,"; }},
        {{"--ext=cpp,h"}, [](Options& o) { o.extensions = "cpp,h"; }},
        {{"--extensions", "c,"}, [](Options& o) { o.extensions = "c,"; }},
        {{"--extensions="}, [](Options& o) { o.extensions = ""; }},
        {{"--binary=bin/fmt"}, [](Options& o) { o.binary = "bin/fmt"; }},
        {{"--bin", "fmt"}, [](Options& o) { o.binary = "fmt"; }},
        {{"--com", "main"}, [](Options& o) { o.commit = "main"; }},
        {{"--commit=a=b"}, [](Options& o) { o.commit = "a=b"; }},
        {{"--style=file"}, [](Options& o) { o.style = "file"; }},
        {{"--style", "house"}, [](Options& o) { o.style = "house"; }},
        {{"--style="}, [](Options& o) { o.style = ""; }},
        {{"--sty=a", "--style", "b"}, [](Options& o) { o.style = "b"; }},
        {{"--staged"}, [](Options& o) { o.staged = true; }},
        {{"--cached"}, [](Options& o) { o.staged = true; }},
        {{"--cac"}, [](Options& o) { o.staged = true; }},
        {{"-f", "--patch"}, [](Options& o) { o.force = o.patch = true; }},
        {{"-fp"}, [](Options& o) { o.force = o.patch = true; }},
        {{"--force", "--pa"}, [](Options& o) { o.force = o.patch = true; }},
        {{"-v"}, [](Options& o) { o.verbose = 1; }},
        {{"-vv"}, [](Options& o) { o.verbose = 2; }},
        {{"-vvq"}, [](Options& o) { o.verbose = 2, o.quiet = 1; }},
        {{"-v", "--verbose", "-q", "--verb"}, [](Options& o) { o.verbose = 3, o.quiet = 1; }},
        {{"-qq"}, [](Options& o) { o.quiet = 2; }},
        {{"--quiet", "-q", "-vq"}, [](Options& o) { o.verbose = 1, o.quiet = 3; }},
        {{"HEAD~1", "main", "foo.c"}, [](Options& o) { o.args = {"HEAD~1", "main", "foo.c"}; }},
        {{"HEAD", "--diff", "a.c", "-v", "b.c"},
         [](Options& o) {
             // Options may stand between the other words; those keep their order, and none is
             // judged here to be a commit or a file.
             o.diff = true;
             o.verbose = 1;
             o.args = {"HEAD", "a.c", "b.c"};
         }},
        {{"-j", "4"}, [](Options& o) { o.jobs = 4; }},
        {{"-vj3"}, [](Options& o) { o.verbose = 1, o.jobs = 3; }},
        {{"--jobs=2", "--jo", "12"}, [](Options& o) { o.jobs = 12; }},
        {{"--style", "a.c", "b.c"},
         [](Options& o) {
             // An option that needs a value takes the next word whatever it looks like, so "a.c"
             // becomes the style and only "b.c" is left over.
             o.style = "a.c";
             o.args = {"b.c"};
         }},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& word : c.words) {
            joined += word + " ";
        }
        SCOPED_TRACE("words: " + joined);
        // Starting from a real parse of no words keeps the table right on any machine, because the
        // default number of jobs depends on the processors.
        Options expected = parse({}).options;
        c.expect(expected);
        Parsed parsed = parse(c.words);
        expect_same_options(parsed.options, expected);
        // Parsing that succeeds must write nothing to either stream.
        EXPECT_EQ(parsed.out, "");
        EXPECT_EQ(parsed.err, "");
    }
}

TEST(ParseOptions, VerbosityIsVerboseMinusQuiet)
{
    // Two -v and one -q give 2 - 1 = 1. With -q alone the result goes below zero, so "-qq" gives
    // -2.
    EXPECT_EQ(parse({"-v", "-v", "-q"}).options.verbosity(), 1);
    EXPECT_EQ(parse({"-qq"}).options.verbosity(), -2);
    EXPECT_EQ(parse({}).options.verbosity(), 0);
}

TEST(SplitDashDash, FirstExactDashDashSplits)
{
    struct Case {
        Words words;
        Words before;
        Words dash_dash;
    };
    // The "--" stays as the first word of the second part, which tells "-- and nothing after it"
    // from "no -- at all". Later ones are plain words, and "---" does not split. The split ignores
    // what the options mean, so in "--style -- a.c" the style is left without a value.
    const std::vector<Case> cases = {
        {{}, {}, {}},
        {{"HEAD", "a.c"}, {"HEAD", "a.c"}, {}},
        {{"--"}, {}, {"--"}},
        {{"HEAD", "--", "a.c"}, {"HEAD"}, {"--", "a.c"}},
        {{"-v", "--", "a.c", "--", "--diff"}, {"-v"}, {"--", "a.c", "--", "--diff"}},
        {{"--style", "--", "a.c"}, {"--style"}, {"--", "a.c"}},
        {{"---", "--x", "-"}, {"---", "--x", "-"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        SplitWords split = split_dash_dash(c.words);
        EXPECT_EQ(split.before, c.before);
        EXPECT_EQ(split.dash_dash, c.dash_dash);
    }
}

TEST(ParseOptions, OptionErrorsStopWithUsageAndStatus2)
{
    struct Case {
        Words words;
        std::string named;  // a word the error line must mention, when not empty
    };
    // An abbreviation must fit one option: "--st" fits --staged and --style, and "--co" fits
    // --commit and --confine. Options that take no value refuse one after an equals sign. In "-vx"
    // the v is fine, so the error names -x. For "--cached=x" the name in the message is left open.
    const std::vector<Case> cases = {
        {{"--nope"}, "--nope"},
        {{"-x"}, "-x"},
        {{"-vx"}, "-x"},
        {{"--st"}, "--st"},
        {{"--s"}, "--s"},
        {{"--di"}, "--di"},
        {{"--co", "main"}, "--co"},
        {{"--binary"}, "--binary"},
        {{"-v", "--commit"}, "--commit"},
        {{"--ext"}, "--ext"},
        {split_dash_dash({"--style", "--", "a.c"}).before, "--style"},
        {{"--diff=yes"}, "--diff"},
        {{"--force=1"}, "--force"},
        {{"--verbose=2"}, "--verbose"},
        {{"--cached=x"}, ""},
        {{"--jobs=0"}, "--jobs"},
        {{"-j", "two"}, "two"},
        {{"-j"}, "-j"},
        {{"--extensions=c,src/h"}, "'src/h' is not a file extension"},
        {{"--extensions", "c, h cpp"}, "'h cpp' is not a file extension"},
        {{"--merge-base=main"}, "--merge-base"},
    };
    const std::string usage = "usage: " + std::string(k_usage) + "\n";
    const std::string error_start = "error: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        Stopped stopped = parse_until_stop(c.words);
        EXPECT_EQ(stopped.status, 2);
        EXPECT_EQ(stopped.out, "");
        // This has to be an ASSERT, because the next line takes the text after the usage and
        // substr throws when the text is shorter than that.
        ASSERT_EQ(stopped.err.substr(0, usage.size()), usage);
        std::string error_line = stopped.err.substr(usage.size());
        EXPECT_EQ(error_line.substr(0, error_start.size()), error_start);
        ASSERT_FALSE(error_line.empty());
        // One error line, and at most a hint after it.
        std::string rest = error_line.substr(error_line.find('\n') + 1);
        // The first newline in `rest` must also be its last character, which limits the hint to
        // one line. If the error line had no newline at all, find would give npos, adding 1 would
        // wrap to 0, and `rest` would start with "error: " and fail the check.
        EXPECT_TRUE(rest.empty() || (rest.rfind("hint: ", 0) == 0 && rest.find('\n') == rest.size() - 1))
            << "one error line: " << error_line;
        if (!c.named.empty()) {
            EXPECT_NE(error_line.find(c.named), std::string::npos) << error_line;
        }
    }
}

TEST(ParseOptions, AMistypedLongOptionSuggestsTheNearest)
{
    const std::string usage = "usage: " + std::string(k_usage) + "\n";
    struct Case {
        Words words;
        std::string err;
    };
    // Only the name is compared and reported, so "--diffstats=1" loses its "=1" in the message.
    // "--frobnicate" is close to nothing and a short option such as -x gets no suggestion, so both
    // end after the error line.
    for (const Case& c : std::vector<Case>{
             {{"--stagged"}, "error: unrecognized option: --stagged\nhint: did you mean --staged?\n"},
             {{"-v", "--mergebase", "main"}, "error: unrecognized option: --mergebase\nhint: did you mean --merge-base?\n"},
             {{"--diffstats=1"}, "error: unrecognized option: --diffstats\nhint: did you mean --diffstat?\n"},
             {{"--frobnicate"}, "error: unrecognized option: --frobnicate\n"},
             {{"-x"}, "error: unrecognized option: -x\n"},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        Stopped stopped = parse_until_stop(c.words);
        EXPECT_EQ(stopped.status, 2);
        // The whole text is compared, so an unexpected hint fails the test just as a missing one
        // does.
        EXPECT_EQ(stopped.err, usage + c.err);
    }
}

}  // namespace
}  // namespace gvf::frontend
