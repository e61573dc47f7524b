/*
 * Checks the command line that formatter_words builds from a BlobRequest: the program, the style
 * if there is one, the line ranges, and last the file name in a form that depends on where the
 * content comes from.
 */
#include "trees/format_to_blob.hpp"

#include <gtest/gtest.h>

namespace gvf::trees {
namespace {

using commands::Command;
using discovery::Range;

TEST(FormatterWords, TableOfRequests)
{
    struct Case {
        const char* name;
        std::string filename;
        std::vector<Range> ranges;
        std::optional<std::string> revision;
        std::optional<std::string> style;
        Command expected;
    };
    // A Range is a first line and a count, while the option wants first and last line, both
    // included: {10, 3} becomes 10:12, as 10 + 3 - 1 = 12. Overlapping and repeated ranges stay as
    // given. Without a revision the formatter gets the file as its argument, so "-x.c" becomes
    // "./-x.c" to keep it from being read as an option. With a revision the name follows
    // "--assume-filename=", where a leading dash does no harm.
    const std::vector<Case> cases = {
        {"one line", "a.c", {{7, 1}}, std::nullopt, std::nullopt, {"fmt", "--lines=7:7", "a.c"}},
        {"last line included", "a.c", {{10, 3}}, std::nullopt, std::nullopt, {"fmt", "--lines=10:12", "a.c"}},
        {"ranges in order, never merged", "src/a.c", {{10, 3}, {1, 1}, {11, 5}, {10, 3}}, std::nullopt,
         std::nullopt, {"fmt", "--lines=10:12", "--lines=1:1", "--lines=11:15", "--lines=10:12", "src/a.c"}},
        {"style first", "a.c", {{1, 2}}, std::nullopt, "file", {"fmt", "--style=file", "--lines=1:2", "a.c"}},
        {"style with spaces is one word", "a.c", {{1, 1}}, std::nullopt, "{BasedOnStyle: x}",
         {"fmt", "--style={BasedOnStyle: x}", "--lines=1:1", "a.c"}},
        {"empty style gives no word", "a.c", {{1, 1}}, std::nullopt, "", {"fmt", "--lines=1:1", "a.c"}},
        {"index content", "dir/my file.c", {{2, 1}}, "", std::nullopt,
         {"fmt", "--lines=2:2", "--assume-filename=dir/my file.c"}},
        {"commit content", "a.c", {{2, 1}}, "HEAD~1", "file",
         {"fmt", "--style=file", "--lines=2:2", "--assume-filename=a.c"}},
        {"name beginning with a dash", "-x.c", {{1, 1}}, std::nullopt, std::nullopt,
         {"fmt", "--lines=1:1", "./-x.c"}},
        {"dash name through assume-filename", "-x.c", {{1, 1}}, "", std::nullopt,
         {"fmt", "--lines=1:1", "--assume-filename=-x.c"}},
    };
    const std::string binary = "fmt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlobRequest request{c.filename, c.ranges, c.revision, binary, c.style, nullptr};
        EXPECT_EQ(formatter_words(request), c.expected);
    }
}

}  // namespace
}  // namespace gvf::trees
