/*
 * Checks the text helpers the reports are built from: UTF-8 checking and repair, JSON strings,
 * hex, base64, and Markdown code spans and blocks. It also checks JsonValue, the reader that the
 * report tests use, with documents it must refuse and one it must read.
 */
#include "outcome/json_text.hpp"
#include "outcome/markdown_text.hpp"
#include "support/json_value.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gvf::outcome {
namespace {

using namespace std::string_literals;

TEST(JsonText, Utf8IsCheckedAndInvalidBytesReplacedOneByOne)
{
    struct Case {
        std::string text;
        bool valid;
        std::string replaced;
        std::size_t characters;
    };
    // U+FFFD in UTF-8. Each byte that is not part of a valid sequence becomes one of these, so a
    // three-byte surrogate gives three, and count_characters counts them as they would be shown.
    const std::string r = "\xEF\xBF\xBD";
    // The literal "a\xFF" "b" is in two parts because a b right after \xFF would be read as
    // another hex digit.
    const std::vector<Case> cases = {
        {"plain.c", true, "plain.c", 7},
        {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9", 3},
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80", 1},
        {"a\xFF" "b", false, "a" + r + "b", 3},
        {"\xC3", false, r, 1},                        // cut short
        {"\xC0\xAF", false, r + r, 2},                // overlong "/"
        {"\xED\xA0\x80", false, r + r + r, 3},        // a surrogate
        {"\xF4\x90\x80\x80", false, r + r + r + r, 4},  // above U+10FFFF
        {"caf\xE9.c", false, "caf" + r + ".c", 6},    // Latin-1
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.replaced);
        EXPECT_EQ(is_valid_utf8(row.text), row.valid);
        EXPECT_EQ(valid_utf8(row.text), row.replaced);
        EXPECT_EQ(count_characters(row.text), row.characters);
    }
}

TEST(JsonText, StringsEscapeQuotesBackslashesAndControlCharacters)
{
    EXPECT_EQ(json_string("a \"b\" \\ c/d"), "\"a \\\"b\\\" \\\\ c/d\"");
    EXPECT_EQ(json_string("\t\r\n\b\f\x01\x1f\x7f"), "\"\\t\\r\\n\\b\\f\\u0001\\u001f\x7f\"");
    EXPECT_EQ(json_string("nul\0here"s), "\"nul\\u0000here\"");
    EXPECT_EQ(json_string("\xC3\xA9\xFF"), "\"\xC3\xA9\xEF\xBF\xBD\"");
    EXPECT_EQ(hex_bytes("a\xFF"), "61ff");
}

TEST(JsonText, Base64)
{
    // The rows cover the three lengths of the last group: one byte ends in "==", two in "=", three
    // in no padding.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFF\xFE\x00"s, "//4A"},
    };
    for (const auto& [text, encoded] : cases) {
        EXPECT_EQ(base64(text), encoded);
    }
}

TEST(MarkdownText, SpansAndBlocksAreLongerThanTheirBackticks)
{
    // The fence is one backtick longer than the longest run inside. A name that starts with a
    // backtick gets a blank at both ends, which keeps it apart from the fence. A line break would
    // spoil a list entry, so that name is written quoted and escaped.
    EXPECT_EQ(code_span("a.c"), "`a.c`");
    EXPECT_EQ(code_span("a`b.c"), "``a`b.c``");
    EXPECT_EQ(code_span("`a.c"), "`` `a.c ``");
    EXPECT_EQ(code_span("new\nline.c"), "`\"new\\nline.c\"`");
    EXPECT_EQ(fenced_block("int a;\n", "diff"), "```diff\nint a;\n```\n");
    // The content has a run of four backticks, so the fence has five. Its last line has no end,
    // and one is added to put the closing fence on a line of its own.
    EXPECT_EQ(fenced_block("```\nx\n````"), "`````\n```\nx\n````\n`````\n");
}

// The reader the report tests trust: it must refuse what JSON does not allow.
TEST(JsonText, TheTestsReaderRefusesInvalidDocuments)
{
    for (const std::string& text : {"[1,]"s, "{\"a\": 1,}"s, "\"\x01\""s, "\"\\ud800\""s, "\"\xFF\""s, "[] []"s,
                                     "{\"a\": 1, \"a\": 2}"s, "01"s, "\"\\x\""s, "tru"s}) {
        EXPECT_FALSE(gvf::testing::JsonValue::parse(text).has_value()) << text;
    }
    std::optional<gvf::testing::JsonValue> value =
        gvf::testing::JsonValue::parse(" {\"a\": [true, false, null, -1.5e3, \"\\ud83d\\ude00\\n\"]} ");
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE((*value)["a"][0].boolean());
    EXPECT_FALSE((*value)["a"][1].boolean());
    EXPECT_TRUE((*value)["a"][2].is_null());
    EXPECT_EQ((*value)["a"][3].number(), -1500);
    EXPECT_EQ((*value)["a"][4].text(), "\xF0\x9F\x98\x80\n");
}

}  // namespace
}  // namespace gvf::outcome
