/*
 * Turns arbitrary bytes into text that JSON and other reports can carry. `sequence_length` judges
 * one UTF-8 sequence, `for_each_character` walks a text with it, and the checking, repairing,
 * counting and quoting functions are each a small visitor on that walk, so they agree on what a
 * character is. `hex_bytes` and `base64` work on the raw bytes and lose nothing.
 */
#include "outcome/json_text.hpp"

#include <cstdint>

namespace gvf::outcome {

namespace {

constexpr std::string_view k_replacement = "\xEF\xBF\xBD";
constexpr std::string_view k_hex_digits = "0123456789abcdef";

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
std::size_t sequence_length(std::string_view text, std::size_t at)
{
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::uint8_t lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // The range allowed for the second byte; some lead bytes narrow it below. ED A0 80, a
    // surrogate, fails because A0 is above 9F.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        // A stray continuation byte, C0 or C1 (which only begin overlong forms), or a lead above
        // F4.
        return 0;
    }
    // The text ends inside the sequence; checked before the later bytes are read.
    if (at + length > text.size()) {
        return 0;
    }
    if (byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// Calls `visit` with each character and whether it was valid, a bad byte being handed over as
// U+FFFD. The slice is never empty.
template <typename Visit>
void for_each_character(std::string_view text, Visit visit)
{
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = sequence_length(text, at);
        visit(length == 0 ? k_replacement : text.substr(at, length), length != 0);
        // After a bad byte only that byte is skipped, so a good character behind it is kept: E2 82
        // 41 gives two replacements and then "A".
        at += length == 0 ? 1 : length;
    }
}

}  // namespace

bool is_valid_utf8(std::string_view text)
{
    bool valid = true;
    for_each_character(text, [&](std::string_view, bool is_valid) { valid = valid && is_valid; });
    return valid;
}

std::string valid_utf8(std::string_view text)
{
    std::string out;
    // A first guess only: a bad byte grows from one byte to three.
    out.reserve(text.size());
    for_each_character(text, [&](std::string_view character, bool) { out += character; });
    return out;
}

// Counts code points, with each bad byte as one; a letter and its combining accent are two.
std::size_t count_characters(std::string_view text)
{
    std::size_t count = 0;
    for_each_character(text, [&](std::string_view, bool) { ++count; });
    return count;
}

void append_json_string(std::string& out, std::string_view text)
{
    out += '"';
    for_each_character(text, [&](std::string_view character, bool) {
        unsigned char byte = static_cast<unsigned char>(character.front());
        // Only single bytes can need an escape; longer sequences, the replacement character
        // included, are copied as they are.
        if (character.size() > 1 || (byte >= 0x20 && byte != '"' && byte != '\\')) {
            out += character;
            return;
        }
        out += '\\';
        switch (byte) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '\b': out += 'b'; break;
        case '\f': out += 'f'; break;
        case '\n': out += 'n'; break;
        case '\r': out += 'r'; break;
        case '\t': out += 't'; break;
        default:
            out += "u00";
            out += k_hex_digits[byte >> 4];
            out += k_hex_digits[byte & 0xF];
        }
    });
    out += '"';
}

std::string json_string(std::string_view text)
{
    std::string out;
    append_json_string(out, text);
    return out;
}

std::string hex_bytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        out += k_hex_digits[byte >> 4];
        out += k_hex_digits[byte & 0xF];
    }
    return out;
}

std::string base64(std::string_view text)
{
    static const char k_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes need 8.
    out.reserve((text.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < text.size(); at += 3) {
        // Up to three bytes fill 24 bits from the top, missing ones staying zero, and are read off
        // in sixes. "Ma" is 0x4D6100, giving 19, 22 and 4, so "TWE" and one "=" for the absent
        // byte.
        std::uint32_t bits = static_cast<std::uint32_t>(static_cast<unsigned char>(text[at])) << 16;
        std::size_t left = text.size() - at;
        if (left > 1) {
            bits |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[at + 1])) << 8;
        }
        if (left > 2) {
            bits |= static_cast<unsigned char>(text[at + 2]);
        }
        out += k_alphabet[(bits >> 18) & 63];
        out += k_alphabet[(bits >> 12) & 63];
        out += left > 1 ? k_alphabet[(bits >> 6) & 63] : '=';
        out += left > 2 ? k_alphabet[bits & 63] : '=';
    }
    return out;
}

}  // namespace gvf::outcome
