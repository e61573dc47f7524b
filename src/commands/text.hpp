#pragma once
// Small text helpers shared by every part of the tool: trimming, case folding, joining and
// splitting the listings that commands print, and naming a command in a message.
//
// All of them work on bytes: only ASCII letters change case and only ASCII blanks are trimmed,
// so names in any encoding pass through unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::commands {

// `text` without trailing CR and LF characters.
std::string_view trim_line_ends(std::string_view text);

// `text` without any trailing whitespace.
std::string_view trim_trailing_whitespace(std::string_view text);

// `text` without whitespace at either end.
std::string_view trim(std::string_view text);

std::string lower_case(std::string_view text);
std::string upper_case(std::string_view text);

// The number written by `digits` in `base` (8 or 10): digits only, no sign or blanks; nothing for
// an empty text, any other character, or a number too large for 64 bits.
std::optional<std::uint64_t> parse_unsigned(std::string_view digits, unsigned base);

// The pieces joined by `separator`.
template <typename Pieces>
std::string join(const Pieces& pieces, std::string_view separator)
{
    std::string joined;
    bool first = true;
    for (const auto& piece : pieces) {
        if (!first) {
            joined += separator;
        }
        joined += piece;
        first = false;
    }
    return joined;
}

// The pieces of `text` between `separator`s, empty ones included ("a,,b," gives "a", "", "b",
// ""); an empty text has no pieces. The views point into `text`.
std::vector<std::string_view> split_text(std::string_view text, char separator);

// The names of a NUL-separated listing (as `git ... -z --name-only` prints it), trailing NULs
// removed.
std::vector<std::string> split_nul_names(std::string_view listing);

// `name` as Git shows it in its own lists: unchanged when it needs no quotes, else inside double
// quotes with C-style escapes for control characters, DEL, '"' and '\' (\t, \n, ... or three
// octal digits), and with `quote_high_bytes` also every byte above 0x7F in octal.
std::string quote_path(std::string_view name, bool quote_high_bytes);

// A command as messages name it: its words joined by single spaces, inside backquotes, a word
// holding a control character quoted as `quote_path` does; past its first 300 characters it is cut,
// and " ..." says so.
std::string describe_command(const std::vector<std::string>& words);

// How a command that did not succeed ended, from its status (an exit code, or minus a signal).
// A signal is always told the same way: "`WORDS` was killed by signal 11 (Segmentation fault)",
// with the system's name for it. An exit code is "`WORDS` returned STATUS" (`command_returned`)
// or "`WORDS` failed" (`command_ended`).
std::string command_failed(const std::vector<std::string>& words);
std::string command_returned(const std::vector<std::string>& words, int status);
std::string command_ended(const std::vector<std::string>& words, int status);
std::string command_killed(const std::vector<std::string>& words, int status);

}  // namespace gvf::commands
