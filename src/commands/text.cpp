/*
 * Helpers for reading what commands print and for wording messages about them. Trimming and
 * splitting give views into the caller's text, which must outlive them; the other functions that
 * return text build strings of their own. The messages rest on `describe_command`, which makes
 * words fit for a terminal with `quote_path`, and they read a negative status as the number of the
 * signal that killed the command.
 */
#include "commands/text.hpp"

#include <cstring>

namespace gvf::commands {

namespace {

bool is_blank(char c)
{
    // `strchr` also finds the terminating NUL of its list, so a NUL byte has to be ruled out
    // separately.
    return std::strchr(" \t\n\r\f\v", c) != nullptr && c != '\0';
}

}  // namespace

std::string_view trim_line_ends(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view trim_trailing_whitespace(std::string_view text)
{
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view trim(std::string_view text)
{
    text = trim_trailing_whitespace(text);
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// Digits are the characters from '0' on, so this serves bases up to 10. Signs, spaces and an empty
// text give nothing, as does a value beyond 64 bits.
std::optional<std::uint64_t> parse_unsigned(std::string_view digits, unsigned base)
{
    if (digits.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c >= static_cast<char>('0' + base)) {
            return std::nullopt;
        }
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, as the product could wrap round unseen. In base 10, after
        // 1844674407370955161 a 5 still fits and gives UINT64_MAX, while for a 6 the limit drops
        // to 1844674407370955160 and the number is refused.
        if (value > (UINT64_MAX - digit) / base) {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    return value;
}

// Changes ASCII letters only, whatever the locale; the bytes of UTF-8 characters stay as they are.
std::string lower_case(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

std::string upper_case(std::string_view text)
{
    std::string raised(text);
    for (char& c : raised) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return raised;
}

std::vector<std::string_view> split_text(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    if (text.empty()) {
        return pieces;
    }
    for (;;) {
        std::size_t end = text.find(separator);
        pieces.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(end + 1);
    }
}

std::vector<std::string> split_nul_names(std::string_view listing)
{
    // The NUL after the last name would otherwise give an empty name at the end: "a", NUL, "b",
    // NUL must give two names, not three.
    while (!listing.empty() && listing.back() == '\0') {
        listing.remove_suffix(1);
    }
    std::vector<std::string> names;
    for (std::string_view name : split_text(listing, '\0')) {
        names.emplace_back(name);
    }
    return names;
}

// A name that needs no escape comes back without quotes, even when it holds spaces. With
// `quote_high_bytes` off, bytes from 0x80 up are left alone, which keeps UTF-8 names readable.
std::string quote_path(std::string_view name, bool quote_high_bytes)
{
    auto needs_escape = [&](unsigned char c) {
        return c < 0x20 || c == 0x7F || c == '"' || c == '\\' || (quote_high_bytes && c >= 0x80);
    };
    bool plain = true;
    for (char c : name) {
        plain = plain && !needs_escape(static_cast<unsigned char>(c));
    }
    if (plain) {
        return std::string(name);
    }
    std::string quoted = "\"";
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (!needs_escape(byte)) {
            quoted += c;
            continue;
        }
        quoted += '\\';
        switch (c) {
        case '\a': quoted += 'a'; break;
        case '\b': quoted += 'b'; break;
        case '\t': quoted += 't'; break;
        case '\n': quoted += 'n'; break;
        case '\v': quoted += 'v'; break;
        case '\f': quoted += 'f'; break;
        case '\r': quoted += 'r'; break;
        case '"': quoted += '"'; break;
        case '\\': quoted += '\\'; break;
        default:
            // Three octal digits each time, so that a digit following in the name is not taken for
            // part of the escape: byte 0xC3 becomes \303.
            quoted += static_cast<char>('0' + ((byte >> 6) & 7));
            quoted += static_cast<char>('0' + ((byte >> 3) & 7));
            quoted += static_cast<char>('0' + (byte & 7));
        }
    }
    quoted += '"';
    return quoted;
}

std::string describe_command(const std::vector<std::string>& words)
{
    // A command of thousands of names would bury the message: only its beginning is shown.
    constexpr std::size_t k_shown = 300;
    // Each word as Git would list it as a name: no control character reaches the terminal.
    std::vector<std::string> shown;
    shown.reserve(words.size());
    for (const std::string& word : words) {
        bool control = false;
        for (char c : word) {
            control = control || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        }
        // Only a control character brings on the quoting; a word with just a quote or a backslash
        // is shown as it is.
        shown.push_back(control ? quote_path(word, false) : word);
    }
    std::string joined = join(shown, " ");
    std::string described = "`";
    // The limit counts bytes of the joined text, so the cut can fall inside a word.
    if (joined.size() > k_shown) {
        described.append(joined, 0, k_shown);
        described += " ...";
    } else {
        described += joined;
    }
    described += '`';
    return described;
}

std::string command_failed(const std::vector<std::string>& words)
{
    return describe_command(words) + " failed";
}

// Status 1 gives "returned 1", and -15 is worded as killed by signal 15.
std::string command_returned(const std::vector<std::string>& words, int status)
{
    if (status < 0) {
        return command_killed(words, status);
    }
    return describe_command(words) + " returned " + std::to_string(status);
}

// Unlike `command_returned`, this leaves the exit status out. It says "failed" for 0 too, so it is
// for commands already known to have failed.
std::string command_ended(const std::vector<std::string>& words, int status)
{
    if (status >= 0) {
        return command_failed(words);
    }
    return command_killed(words, status);
}

// `status` must be negative: its opposite is the signal number.
std::string command_killed(const std::vector<std::string>& words, int status)
{
    std::string ended = describe_command(words);
    ended += " was killed by signal ";
    ended += std::to_string(-status);
    // Some systems return null for a number they do not know, and a later call may overwrite the
    // text, so it is copied right away.
    const char* name = strsignal(-status);
    ended += " (";
    ended += name != nullptr ? name : "unknown signal";
    ended += ')';
    return ended;
}

}  // namespace gvf::commands
