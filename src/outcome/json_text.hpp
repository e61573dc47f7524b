#pragma once
// Text as the machine-read reports write it: JSON strings, and the UTF-8 checks behind them.
//
// Names and lines are bytes, UTF-8 by convention, and are never transcoded; JSON, however, holds
// only Unicode text. A report therefore writes every valid UTF-8 sequence as it is and each byte
// that is not part of one as U+FFFD, the replacement character, so that every document it writes
// is valid JSON and a name that is not valid UTF-8 is still shown (its exact bytes are given
// apart where a report needs them: see `hex_bytes`).

#include <cstddef>
#include <string>
#include <string_view>

namespace gvf::outcome {

// Whether `text` is valid UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with every byte that is not part of a valid UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

// The number of characters of `text`, each byte outside a valid sequence counting as one.
std::size_t count_characters(std::string_view text);

// `text` as a JSON string, quotes included: '"', '\' and control characters escaped (the short
// forms where JSON has them, else \u00XX), everything else as `valid_utf8` makes it.
std::string json_string(std::string_view text);

// Appends `json_string(text)` to `out`.
void append_json_string(std::string& out, std::string_view text);

// The texts as a JSON array of strings, on one line.
template <typename Texts>
std::string json_string_array(const Texts& texts)
{
    std::string out = "[";
    bool first = true;
    for (const auto& text : texts) {
        out += first ? "" : ", ";
        append_json_string(out, text);
        first = false;
    }
    return out + "]";
}

// The bytes of `text` as lower-case hexadecimal digits, two a byte.
std::string hex_bytes(std::string_view text);

// The bytes of `text` in base64 (RFC 4648, with padding).
std::string base64(std::string_view text);

}  // namespace gvf::outcome
