#include "discovery/formatter.hpp"

#include <gtest/gtest.h>

namespace gvf::discovery {
namespace {

using commands::Command;

// A binary without a slash is returned as it is, which leaves it to a search on PATH. One with a
// slash is joined to the directory and normalized: `a/../../b/./fmt` in `/work/repo/sub` gives
// `/work/repo/b/fmt`. An absolute path ignores the directory but is normalized too.
TEST(AbsoluteBinaryPath, DirectoryPartsBecomeAbsoluteAndNormal)
{
    struct Case {
        std::string binary;
        std::string directory;
        std::string expected;
    };
    // Going up stops at the root, so four steps up from `/work/repo` end at `/x`. A directory of
    // `/`, or one with a slash at its end, must not lead to a doubled slash.
    const std::vector<Case> cases = {
        {"bin/fmt", "/work/repo/sub", "/work/repo/sub/bin/fmt"},
        {"fmt", "/work/repo/sub", "fmt"},
        {"varn-format-17", "/", "varn-format-17"},
        {"./fmt", "/work/repo/sub", "/work/repo/sub/fmt"},
        {"../x", "/work/repo/sub", "/work/repo/x"},
        {"./a//b/.", "/work/repo/sub", "/work/repo/sub/a/b"},
        {"a/../../b/./fmt", "/work/repo/sub", "/work/repo/b/fmt"},
        {"../../../../x", "/work/repo", "/x"},
        {"bin/fmt", "/", "/bin/fmt"},
        {"bin/fmt", "/work/repo/", "/work/repo/bin/fmt"},
        {"/usr/bin/fmt", "/work/repo/sub", "/usr/bin/fmt"},
        {"//usr/./local/../bin//fmt", "/work/repo/sub", "/usr/bin/fmt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binary + " in " + c.directory);
        EXPECT_EQ(absolute_binary_path(c.binary, c.directory), c.expected);
    }
}

// The order is fixed: program, style, one `--lines` for each range, then the file. A range holds a
// start and a count while `--lines` takes the first and last line, so `{10, 3}` becomes `10:12`.
TEST(FormattingWords, TableOfRequests)
{
    struct Case {
        const char* name;
        std::string filename;
        std::vector<Range> ranges;
        bool from_input;
        std::optional<std::string> style;
        Command expected;
    };
    // Overlapping and repeated ranges are passed on as given, hence `11:15` beside `10:12`. An
    // empty style counts as none. A name that begins with a dash gets `./` in front, as it would
    // otherwise read as an option; behind `--assume-filename=` it cannot, and stays as it is.
    const std::vector<Case> cases = {
        {"one line", "a.c", {{7, 1}}, false, std::nullopt, {"fmt", "--lines=7:7", "a.c"}},
        {"last line included", "a.c", {{10, 3}}, false, std::nullopt, {"fmt", "--lines=10:12", "a.c"}},
        {"ranges in order, never merged", "src/a.c", {{10, 3}, {1, 1}, {11, 5}, {10, 3}}, false, std::nullopt,
         {"fmt", "--lines=10:12", "--lines=1:1", "--lines=11:15", "--lines=10:12", "src/a.c"}},
        {"style first", "a.c", {{1, 2}}, false, "file", {"fmt", "--style=file", "--lines=1:2", "a.c"}},
        {"style with spaces is one word", "a.c", {{1, 1}}, false, "{house: indent 4}",
         {"fmt", "--style={house: indent 4}", "--lines=1:1", "a.c"}},
        {"empty style gives no word", "a.c", {{1, 1}}, false, "", {"fmt", "--lines=1:1", "a.c"}},
        {"content on the input", "dir/my file.c", {{2, 1}}, true, std::nullopt,
         {"fmt", "--lines=2:2", "--assume-filename=dir/my file.c"}},
        {"content on the input with a style", "a.c", {{2, 1}}, true, "file",
         {"fmt", "--style=file", "--lines=2:2", "--assume-filename=a.c"}},
        {"name beginning with a dash", "-x.c", {{1, 1}}, false, std::nullopt, {"fmt", "--lines=1:1", "./-x.c"}},
        {"dash name through assume-filename", "-x.c", {{1, 1}}, true, std::nullopt,
         {"fmt", "--lines=1:1", "--assume-filename=-x.c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Formatter formatter{"fmt", c.style};
        EXPECT_EQ(formatting_words(formatter, c.filename, c.ranges, c.from_input), c.expected);
    }
}

// Versions without the ignore list refuse the query in their own words; any other failure of
// the query must still stop the run.
TEST(RefusesIgnoreListQuery, TableOfErrorTexts)
{
    struct Case {
        std::string err;
        bool refused;
    };
    // A refusal needs a phrase such as `unknown option`, in any letter case, and the queried
    // option on the same line, in either order. The option must stand as a word of its own, with
    // one dash or two, so `-list-ignored-files` does not count. Naming the option is not enough:
    // `-list-ignored failed: out of memory` is a real failure.
    const std::vector<Case> cases = {
        {"varn-format: unknown option: -list-ignored\n", true},
        {"varn-format: Unknown command line argument '-list-ignored'.  Try: 'varn-format --help'\n"
         "varn-format: Did you mean '--lines'?\n",
         true},
        {"error: unrecognized option `-list-ignored'\n", true},
        {"usage: varn-format [options]\nERROR: UNKNOWN OPTION \"-list-ignored\"\n", true},
        {"varn-format: unknown argument: --list-ignored\n", true},
        {"varn-format: -list-ignored: unknown option.\n", true},
        {"varn-format: cannot read .varn-format-ignore: permission denied\n", false},
        {"varn-format: -list-ignored failed: out of memory\n", false},
        {"varn-format: unknown option: --style\n", false},
        {"varn-format: unknown option: -list-ignored-files\n", false},
        {"varn-format: cannot open unknown-option-list-ignored.c\n", false},
        {"-list-ignored\nunknown option: -x\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        EXPECT_EQ(refuses_ignore_list_query(c.err), c.refused);
    }
}

}  // namespace
}  // namespace gvf::discovery
