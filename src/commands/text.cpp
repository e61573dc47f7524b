#include "commands/text.hpp"

#include <cstring>

namespace gvf::commands {

namespace {

bool is_blank(char c)
{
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
        if (value > (UINT64_MAX - digit) / base) {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    return value;
}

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
    while (!listing.empty() && listing.back() == '\0') {
        listing.remove_suffix(1);
    }
    std::vector<std::string> names;
    for (std::string_view name : split_text(listing, '\0')) {
        names.emplace_back(name);
    }
    return names;
}

std::string describe_command(const std::vector<std::string>& words)
{
    // Appended piece by piece: a literal before a temporary string makes GCC 12 warn falsely.
    std::string described = "`";
    described += join(words, " ");
    described += '`';
    return described;
}

std::string command_failed(const std::vector<std::string>& words)
{
    return describe_command(words) + " failed";
}

std::string command_returned(const std::vector<std::string>& words, int status)
{
    return describe_command(words) + " returned " + std::to_string(status);
}

std::string command_ended(const std::vector<std::string>& words, int status)
{
    if (status >= 0) {
        return command_failed(words);
    }
    std::string ended = describe_command(words);
    ended += " was killed by signal ";
    ended += std::to_string(-status);
    const char* name = strsignal(-status);
    ended += " (";
    ended += name != nullptr ? name : "unknown signal";
    ended += ')';
    return ended;
}

}  // namespace gvf::commands
