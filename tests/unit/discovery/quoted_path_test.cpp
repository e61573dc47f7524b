/*
 * Checks the decoding of double-quoted paths with C-style escapes, as Git prints them, and that
 * incomplete or unquoted text gives nullopt.
 */
#include "discovery/quoted_path.hpp"

#include <gtest/gtest.h>

namespace gvf::discovery {
namespace {

TEST(UnquoteCStyle, TableOfQuotedTexts)
{
    struct Case {
        std::string quoted;
        std::optional<std::string> expected;
    };
    // An octal escape stands for one byte and needs three digits: \303\251 becomes the two bytes
    // c3 a9, while \30 is refused. Text after the closing quote, such as a tab and newline, is
    // ignored.
    const std::vector<Case> cases = {
        {R"("plain.c")", "plain.c"},
        {R"("")", ""},
        {R"("caf\303\251.c")", "caf\xc3\xa9.c"},
        {R"("\101\060\177")", "A0\x7f"},
        {R"("a\tb.c")", "a\tb.c"},
        {R"("say \"hi\".c")", "say \"hi\".c"},
        {R"("back\\slash.c")", "back\\slash.c"},
        {R"("\a\b\f\n\r\v")", "\a\b\f\n\r\v"},
        {"\"b/a c.c\"\t\n", "b/a c.c"},
        // Not a complete quoted string.
        {R"("unterminated)", std::nullopt},
        {R"("ends in a backslash\)", std::nullopt},
        {R"("escaped quote is no end\")", std::nullopt},
        {R"("\30")", std::nullopt},
        {"plain.c", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(unquote_c_style(c.quoted), c.expected);
    }
}

}  // namespace
}  // namespace gvf::discovery
