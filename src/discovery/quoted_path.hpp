#pragma once
// Git's C-style quoting of path names in diff headers.

#include <optional>
#include <string>
#include <string_view>

namespace gvf::discovery {

// Unquotes `text`, which starts with a double quote, up to its closing quote: the escapes
// \a \b \t \n \v \f \r \" \\ and three octal digits for any byte. Nothing when the text is not a
// complete quoted string.
std::optional<std::string> unquote_c_style(std::string_view text);

}  // namespace gvf::discovery
