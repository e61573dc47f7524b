#include "commands/text.hpp"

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
    EXPECT_EQ(trim("a\0"s), "a\0"s);
    EXPECT_EQ(trim(" \n "), "");
}

TEST(Text, CaseFoldingTouchesOnlyAsciiLetters)
{
    EXPECT_EQ(lower_case("A.CPP"), "a.cpp");
    EXPECT_EQ(upper_case("binary"), "BINARY");
    EXPECT_EQ(lower_case("\xC3\x89T\xC3\x89.C"), "\xC3\x89t\xC3\x89.c");
}

TEST(Text, JoinWithSingleSeparatorsWithoutQuoting)
{
    using Words = std::vector<std::string>;
    EXPECT_EQ(join(Words{"git", "diff-index", "-p", "my file.c"}, " "), "git diff-index -p my file.c");
    EXPECT_EQ(join(Words{"fmt"}, " "), "fmt");
    EXPECT_EQ(join(Words{}, " "), "");
    EXPECT_EQ(join(std::vector<std::string_view>{"c", "", "h"}, ","), "c,,h");
}

TEST(Text, CommandsAreNamedInBackquotes)
{
    EXPECT_EQ(describe_command({"git", "write-tree"}), "`git write-tree`");
    EXPECT_EQ(command_failed({"fmt", "--lines=1:1", "a.c"}), "`fmt --lines=1:1 a.c` failed");
    EXPECT_EQ(command_returned({"git", "checkout", "--patch"}, -2), "`git checkout --patch` returned -2");
}

TEST(SplitNulNames, TableOfListings)
{
    using Names = std::vector<std::string>;
    struct Case {
        std::string listing;
        Names expected;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"\0"s, {}},
        {"a.c\0"s, {"a.c"}},
        {"a.c"s, {"a.c"}},
        {"src/a.c\0b.c\0\0\0"s, {"src/a.c", "b.c"}},
        {"my file.c\0tab\there.c\0new\nline.c\0"s, {"my file.c", "tab\there.c", "new\nline.c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.listing));
        EXPECT_EQ(split_nul_names(c.listing), c.expected);
    }
}

}  // namespace
}  // namespace gvf::commands
