/*
 * Parses JSON text by recursive descent into a tree of JsonValue nodes and lets tests look into
 * that tree. A JsonReader walks the text once with a single byte cursor: its read methods advance
 * the cursor, fill in the value they are given and return false on failure, and the first recorded
 * reason becomes the error text with the byte position. The accessors afterwards report misuse as
 * a test failure instead of throwing, and return a harmless default so that the test can go on to
 * its next check.
 */
#include "support/json_value.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace gvf::testing {

namespace {

const JsonValue& empty_value()
{
    // The lookups return references, so the value for a failed one must outlive the call. It is
    // null, so a chained lookup such as value["a"]["b"] with "a" missing records a second failure
    // instead of crashing.
    static const JsonValue value;
    return value;
}

// Splits the code point into six-bit groups behind a lead byte that tells the length: 0x20AC
// becomes E2 82 AC. The one caller has already refused lone surrogates, and a joined pair gives at
// most 0x10FFFF, so four bytes are enough.
void append_utf8(std::string& out, unsigned long code_point)
{
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

// The length of the valid UTF-8 sequence at `at`, or 0.
std::size_t utf8_length(std::string_view text, std::size_t at)
{
    // Reads as 0 past the end. As 0 is no continuation byte, a sequence cut off by the end of the
    // text is refused without reading outside it.
    auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
    unsigned char lead = byte(at);
    auto continuation = [&](std::size_t i, unsigned char low, unsigned char high) {
        return byte(i) >= low && byte(i) <= high;
    };
    if (lead < 0x80) {
        return 1;
    }
    // C0 and C1 are left out because they could only start an overlong form of an ASCII character;
    // they end at the final return, as do stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(at + 1, 0x80, 0xBF) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        // The second byte has a narrower range after two leads: E0 needs at least A0, or the
        // character would fit in two bytes, and ED allows at most 9F, which keeps out the
        // surrogates (ED A0 80 would be D800).
        unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(at + 1, low, high) && continuation(at + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After F0 a second byte below 90 would be an overlong form, and after F4 one above 8F
        // would pass 0x10FFFF.
        unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(at + 1, low, high) && continuation(at + 2, 0x80, 0xBF) &&
                       continuation(at + 3, 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    return 0;
}

}  // namespace

// Reads one document and is then spent, since the cursor and the error are not reset. The read
// methods for values, numbers and strings record a reason when they fail; take, take_word and
// read_hex4 only return false and leave the reason to their caller.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : m_text(text) {}

    std::optional<JsonValue> document(std::string* error)
    {
        JsonValue value;
        bool ok = read_value(value, 0);
        // Blanks may follow the value, so they are skipped before the cursor is compared with the
        // end; a closing newline is therefore no error.
        skip_blanks();
        if (ok && m_at != m_text.size()) {
            ok = fail("text after the value");
        }
        if (!ok) {
            if (error != nullptr) {
                *error = m_error + " at byte " + std::to_string(m_at);
            }
            return std::nullopt;
        }
        return value;
    }

private:
    bool fail(const std::string& why)
    {
        // The first reason wins. A bad key first records, say, "invalid UTF-8", and the "bad
        // member" that its caller adds does not replace it. The result is always false, so callers
        // can return it directly.
        if (m_error.empty()) {
            m_error = why;
        }
        return false;
    }

    void skip_blanks()
    {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' || m_text[m_at] == '\r')) {
            ++m_at;
        }
    }

    // Skips blanks even when the character is not there, so it belongs between tokens and not
    // inside a string.
    bool take(char c)
    {
        skip_blanks();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool take_word(std::string_view word)
    {
        if (m_text.substr(m_at, word.size()) == word) {
            m_at += word.size();
            return true;
        }
        return false;
    }

    bool read_value(JsonValue& value, int depth)
    {
        // Bounds the recursion, so that deeply nested input gives an error instead of using up the
        // stack. The outermost value has depth 0, so 201 nested arrays are read and a value inside
        // the innermost is refused.
        if (depth > 200) {
            return fail("too deep");
        }
        skip_blanks();
        if (m_at >= m_text.size()) {
            return fail("end of text where a value belongs");
        }
        char c = m_text[m_at];
        if (c == '{') {
            ++m_at;
            value.m_kind = JsonValue::Kind::object;
            // The empty object is settled here, so that the loop can demand a member after each
            // comma: in {"a":1,} the next key is read at the brace and fails.
            if (take('}')) {
                return true;
            }
            do {
                skip_blanks();
                std::string key;
                if (!read_string(key) || !take(':')) {
                    return fail("bad member");
                }
                JsonValue member;
                if (!read_value(member, depth + 1)) {
                    return false;
                }
                for (const auto& existing : value.m_members) {
                    if (existing.first == key) {
                        return fail("duplicate key " + key);
                    }
                }
                value.m_members.emplace_back(std::move(key), std::move(member));
            } while (take(','));
            return take('}') || fail("expected } or ,");
        }
        if (c == '[') {
            ++m_at;
            value.m_kind = JsonValue::Kind::array;
            if (take(']')) {
                return true;
            }
            // A trailing comma fails here too: in [1,] the bracket is taken for the start of a
            // value and ends as "bad number".
            do {
                JsonValue item;
                if (!read_value(item, depth + 1)) {
                    return false;
                }
                value.m_items.push_back(std::move(item));
            } while (take(','));
            return take(']') || fail("expected ] or ,");
        }
        if (c == '"') {
            value.m_kind = JsonValue::Kind::string;
            return read_string(value.m_text);
        }
        if (take_word("true") || take_word("false")) {
            value.m_kind = JsonValue::Kind::boolean;
            // The cursor stands just after the word, whose last two letters decide: "ue" is true,
            // "se" is false. What follows the word is left to the caller, so "truex" fails there.
            value.m_boolean = m_text[m_at - 1] == 'e' && m_text[m_at - 2] == 'u';
            return true;
        }
        // Nothing to store: callers pass a fresh JsonValue, whose kind is already null.
        if (take_word("null")) {
            return true;
        }
        // Whatever starts no other kind is tried as a number, so a stray letter is reported as
        // "bad number".
        return read_number(value);
    }

    // Checks the JSON grammar by hand and leaves only the conversion to strtod, which alone would
    // also accept forms such as "0x10" or "inf". For -12.5e3 the steps take the sign, "12", ".5"
    // and "e3", giving -12500.
    bool read_number(JsonValue& value)
    {
        std::size_t start = m_at;
        auto digits = [&] {
            std::size_t first = m_at;
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
                ++m_at;
            }
            return m_at - first;
        };
        if (m_at < m_text.size() && m_text[m_at] == '-') {
            ++m_at;
        }
        std::size_t integer_start = m_at;
        std::size_t integer_digits = digits();
        // A leading zero may only stand alone: "0" and "-0.5" pass, "01" and "-01" do not. The
        // count starts after the sign for this reason.
        if (integer_digits == 0 || (integer_digits > 1 && m_text[integer_start] == '0')) {
            return fail("bad number");
        }
        if (m_at < m_text.size() && m_text[m_at] == '.') {
            ++m_at;
            if (digits() == 0) {
                return fail("bad fraction");
            }
        }
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            ++m_at;
            if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-')) {
                ++m_at;
            }
            if (digits() == 0) {
                return fail("bad exponent");
            }
        }
        value.m_kind = JsonValue::Kind::number;
        // The view has no terminating null, which strtod needs, so the exact slice is copied
        // first. A number too large for a double becomes infinity and is still accepted.
        value.m_number = std::strtod(std::string(m_text.substr(start, m_at - start)).c_str(), nullptr);
        return true;
    }

    // Shifts in four bits per digit, in either case, so "20AC" gives 0x20AC. On failure the cursor
    // may already be past the bad digit and out half filled.
    bool read_hex4(unsigned long& out)
    {
        if (m_at + 4 > m_text.size()) {
            return false;
        }
        out = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_text[m_at++];
            out <<= 4;
            if (c >= '0' && c <= '9') {
                out |= static_cast<unsigned long>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                out |= static_cast<unsigned long>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                out |= static_cast<unsigned long>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    // Appends the unescaped text to out, which callers pass in empty. The cursor must already be
    // on the opening quote, as no blanks are skipped here.
    bool read_string(std::string& out)
    {
        if (m_at >= m_text.size() || m_text[m_at] != '"') {
            return fail("expected a string");
        }
        ++m_at;
        while (m_at < m_text.size()) {
            unsigned char c = static_cast<unsigned char>(m_text[m_at]);
            if (c == '"') {
                ++m_at;
                return true;
            }
            if (c < 0x20) {
                return fail("control character in a string");
            }
            if (c != '\\') {
                // Takes a whole UTF-8 sequence at a time, so the cursor stays on a character
                // boundary and the next test sees a lead byte.
                std::size_t length = utf8_length(m_text, m_at);
                if (length == 0) {
                    return fail("invalid UTF-8");
                }
                out += m_text.substr(m_at, length);
                m_at += length;
                continue;
            }
            ++m_at;
            // A backslash at the very end yields a null character, which no case matches, so it
            // fails as a bad escape.
            char escape = m_at < m_text.size() ? m_text[m_at++] : '\0';
            switch (escape) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                unsigned long code_point = 0;
                if (!read_hex4(code_point)) {
                    return fail("bad \\u escape");
                }
                if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
                    return fail("lone low surrogate");
                }
                if (code_point >= 0xD800 && code_point <= 0xDBFF) {
                    unsigned long low = 0;
                    // The second escape must follow at once, since neither call skips blanks; the
                    // checks run left to right, so low is compared only after it was read.
                    if (!take_word("\\u") || !read_hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                        return fail("lone high surrogate");
                    }
                    code_point = 0x10000 + ((code_point - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(out, code_point);
                break;
            }
            default:
                return fail("bad escape");
            }
        }
        return fail("unterminated string");
    }

    // Only a view, so the caller's text must outlive the reader.
    std::string_view m_text;
    // Byte offset of the next unread character; it does not go past the end of the text.
    std::size_t m_at = 0;
    std::string m_error;
};

std::optional<JsonValue> JsonValue::parse(std::string_view text, std::string* error)
{
    // The tree holds its own copies of the strings, so it may outlive text. On success error is
    // left as it was.
    return JsonReader(text).document(error);
}

JsonValue parsed_json(std::string_view text)
{
    std::string error;
    std::optional<JsonValue> value = JsonValue::parse(text, &error);
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(value.has_value()) << error << "\n" << text;
    return value.value_or(JsonValue{});
}

// The reference points into this tree, which must be kept alive as long as it is used.
const JsonValue& JsonValue::operator[](const std::string& key) const
{
    if (m_kind != Kind::object) {
        ADD_FAILURE() << "not an object, looking up \"" << key << "\"";
        return empty_value();
    }
    for (const auto& [name, value] : m_members) {
        if (name == key) {
            return value;
        }
    }
    ADD_FAILURE() << "no member \"" << key << "\"";
    return empty_value();
}

const JsonValue& JsonValue::operator[](std::size_t index) const
{
    if (m_kind != Kind::array || index >= m_items.size()) {
        ADD_FAILURE() << "no array item " << index;
        return empty_value();
    }
    return m_items[index];
}

// Records no failure for other kinds: they have no members, so the answer is false.
bool JsonValue::has(const std::string& key) const
{
    for (const auto& member : m_members) {
        if (member.first == key) {
            return true;
        }
    }
    return false;
}

std::size_t JsonValue::size() const
{
    if (m_kind == Kind::array) {
        return m_items.size();
    }
    if (m_kind == Kind::object) {
        return m_members.size();
    }
    ADD_FAILURE() << "neither an array nor an object";
    return 0;
}

// In document order, and empty without a failure when this is no object.
std::vector<std::string> JsonValue::keys() const
{
    std::vector<std::string> names;
    for (const auto& member : m_members) {
        names.push_back(member.first);
    }
    return names;
}

const std::string& JsonValue::text() const
{
    if (m_kind != Kind::string) {
        ADD_FAILURE() << "not a string";
    }
    return m_text;
}

double JsonValue::number() const
{
    if (m_kind != Kind::number) {
        ADD_FAILURE() << "not a number";
    }
    return m_number;
}

long long JsonValue::integer() const
{
    // Drops the fraction (2.9 gives 2). The number was held as a double, so integers beyond 2^53
    // may already be rounded.
    return static_cast<long long>(number());
}

bool JsonValue::boolean() const
{
    if (m_kind != Kind::boolean) {
        ADD_FAILURE() << "not a boolean";
    }
    return m_boolean;
}

std::vector<std::string> JsonValue::texts() const
{
    std::vector<std::string> out;
    if (m_kind != Kind::array) {
        ADD_FAILURE() << "not an array";
        return out;
    }
    // An item that is no string records its own failure and adds an empty string, so positions
    // still match the array.
    for (const JsonValue& item : m_items) {
        out.push_back(item.text());
    }
    return out;
}

}  // namespace gvf::testing
