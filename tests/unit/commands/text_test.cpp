/*
 * Pins down the helpers that shape text for messages and name lists: trimming, case folding,
 * joining, naming a command and how it ended, quoting a path and splitting a NUL-separated
 * listing. Strings are treated as bytes, which is why UTF-8 sequences, NULs and control characters
 * appear among the inputs.
 */
#include "commands/text.hpp"

#include <cstring>
#include <gtest/gtest.h>

namespace gvf::commands {
namespace {

using namespace std::string_literals;

TEST(Text, TrimHelpers)
{
    EXPECT_EQ(trim_line_ends("a \r\n\n\r"), "a ");
    EXPECT_EQ(trim_line_ends("\n"), "");
    EXPECT_EQ(trim_trailing_whitespace("a b \t\r\n\f\v "), "a b");
    EXPECT_EQ(trim_trailing_whitespace(" \n"), "");
    EXPECT_EQ(trim(" \tcommit\n"), "commit");
    // A NUL is not whitespace and stays. Without the `s` suffix both literals would end at `a` and
    // the check would prove nothing.
    EXPECT_EQ(trim("a\0"s), "a\0"s);
    EXPECT_EQ(trim(" \n "), "");
}

TEST(Text, CaseFoldingTouchesOnlyAsciiLetters)
{
    EXPECT_EQ(lower_case("A.CPP"), "a.cpp");
    EXPECT_EQ(upper_case("binary"), "BINARY");
    // C3 89 is a capital E with an acute accent in UTF-8. It has a lower-case form, yet only `T`
    // and `C` change.
    EXPECT_EQ(lower_case("\xC3\x89T\xC3\x89.C"), "\xC3\x89t\xC3\x89.c");
}

// Nothing in the result tells `my file.c` from two words, so it is fit for reading, not for
// running. An empty word still gets its separators.
TEST(Text, JoinWithSingleSeparatorsWithoutQuoting)
{
    using Words = std::vector<std::string>;
    EXPECT_EQ(join(Words{"git", "diff-index", "-p", "my file.c"}, " "), "git diff-index -p my file.c");
    EXPECT_EQ(join(Words{"fmt"}, " "), "fmt");
    EXPECT_EQ(join(Words{}, " "), "");
    EXPECT_EQ(join(std::vector<std::string_view>{"c", "", "h"}, ","), "c,,h");
}

// An exit status is passed as it is and a signal as its negative, so 1 reads as `returned 1` and
// -2 as `was killed by signal 2`.
TEST(Text, CommandsAreNamedInBackquotes)
{
    EXPECT_EQ(describe_command({"git", "write-tree"}), "`git write-tree`");
    EXPECT_EQ(command_failed({"fmt", "--lines=1:1", "a.c"}), "`fmt --lines=1:1 a.c` failed");
    EXPECT_EQ(command_returned({"git", "checkout", "--patch"}, 1), "`git checkout --patch` returned 1");
    // A signal is told the same way whichever form is asked for.
    const std::string interrupted = "`git checkout --patch` was killed by signal 2 (" + std::string(strsignal(2)) + ")";
    EXPECT_EQ(command_returned({"git", "checkout", "--patch"}, -2), interrupted);
    EXPECT_EQ(command_ended({"git", "checkout", "--patch"}, -2), interrupted);
    // A command too long to read is cut, whatever the number of its words.
    std::vector<std::string> many = {"fmt"};
    for (int i = 0; i < 100000; ++i) {
        many.push_back("--lines=" + std::to_string(i) + ":" + std::to_string(i));
    }
    std::string described = describe_command(many);
    // An opening backquote, 300 characters of the joined words, the four characters of ` ...` and
    // the closing backquote.
    EXPECT_EQ(described.size(), 1 + 300 + 4 + 1);
    EXPECT_EQ(described.substr(0, 20), "`fmt --lines=0:0 --l");
    EXPECT_EQ(described.substr(described.size() - 5), " ...`");
    // Exactly 300 characters still fit and are shown whole.
    EXPECT_EQ(describe_command({std::string(300, 'x')}), "`" + std::string(300, 'x') + "`");
    // A name cannot carry a control sequence to the terminal; other words stay as written.
    EXPECT_EQ(describe_command({"fmt", "e\x1b[2Jx.c", "a\\b", "my file.c"}), "`fmt \"e\\033[2Jx.c\" a\\b my file.c`");
}

// Control characters, DEL, a double quote or a backslash put the name in quotes, as do bytes from
// 0x80 up when `quote_high_bytes` is set; a space alone does not. Inside the quotes a character
// gets its short C escape if it has one, else three octal digits: 0x07 becomes `\a`, 0x1b becomes
// `\033`.
TEST(QuotePath, AsGitListsNames)
{
    struct Case {
        std::string name;
        bool quote_high_bytes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"src/a.c", true, "src/a.c"},
        {"my file.c", true, "my file.c"},
        {"tab\there.c", true, "\"tab\\there.c\""},
        {"new\nline.c", true, "\"new\\nline.c\""},
        {"\x1b]0;owned\x07.c", true, "\"\\033]0;owned\\a.c\""},
        {"say \"hi\".c", true, "\"say \\\"hi\\\".c\""},
        {"back\\slash.c", true, "\"back\\\\slash.c\""},
        {"del\x7f.c", true, "\"del\\177.c\""},
        {"caf\xc3\xa9.c", true, "\"caf\\303\\251.c\""},
        {"caf\xc3\xa9.c", false, "caf\xc3\xa9.c"},
        {"caf\xc3\xa9\n.c", false, "\"caf\xc3\xa9\\n.c\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quote_path(c.name, c.quote_high_bytes), c.expected);
    }
}

TEST(SplitNulNames, TableOfListings)
{
    using Names = std::vector<std::string>;
    struct Case {
        std::string listing;
        Names expected;
    };
    // Empty pieces are dropped, so a run of NULs adds no names, and a last name without its NUL
    // still counts.
    const std::vector<Case> cases = {
        {"", {}},
        {"\0"s, {}},
        {"a.c\0"s, {"a.c"}},
        {"a.c"s, {"a.c"}},
        {"src/a.c\0b.c\0\0\0"s, {"src/a.c", "b.c"}},
        {"my file.c\0tab\there.c\0new\nline.c\0"s, {"my file.c", "tab\there.c", "new\nline.c"}},
    };
    for (const Case& c : cases) {
        // `PrintToString` makes the NULs and newlines of the listing visible in the trace.
        SCOPED_TRACE(::testing::PrintToString(c.listing));
        EXPECT_EQ(split_nul_names(c.listing), c.expected);
    }
}

}  // namespace
}  // namespace gvf::commands
