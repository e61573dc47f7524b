/*
 * Decodes a quoted path in one pass from the opening quote to the first unescaped closing one,
 * ignoring what follows it and giving up on an escape it does not know.
 */
#include "discovery/quoted_path.hpp"

namespace gvf::discovery {

namespace {

bool is_octal(char c)
{
    return c >= '0' && c <= '7';
}

}  // namespace

std::optional<std::string> unquote_c_style(std::string_view text)
{
    if (text.empty() || text.front() != '"') {
        return std::nullopt;
    }
    std::string unquoted;
    for (std::size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            return unquoted;
        }
        if (c != '\\') {
            unquoted += c;
            continue;
        }
        if (++i >= text.size()) {
            return std::nullopt;
        }
        char escaped = text[i];
        switch (escaped) {
        case 'a': unquoted += '\a'; break;
        case 'b': unquoted += '\b'; break;
        case 't': unquoted += '\t'; break;
        case 'n': unquoted += '\n'; break;
        case 'v': unquoted += '\v'; break;
        case 'f': unquoted += '\f'; break;
        case 'r': unquoted += '\r'; break;
        case '"':
        case '\\': unquoted += escaped; break;
        default:
            // Exactly three octal digits make one byte: \303 is 3*64 + 0*8 + 3 = 195. A UTF-8
            // character outside ASCII therefore takes several escapes, each appended as it comes.
            // `i` stops on the last digit, and the loop steps past it.
            if (i + 2 < text.size() && is_octal(escaped) && is_octal(text[i + 1]) && is_octal(text[i + 2])) {
                int value = (escaped - '0') * 64 + (text[i + 1] - '0') * 8 + (text[i + 2] - '0');
                unquoted += static_cast<char>(value);
                i += 2;
            } else {
                return std::nullopt;
            }
        }
    }
    // The text ran out before a closing quote, so the part decoded so far is discarded.
    return std::nullopt;
}

}  // namespace gvf::discovery
