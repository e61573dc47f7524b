#pragma once
// Splitting the listings that commands print.

#include <string_view>
#include <vector>

namespace gvf::commands {

// The pieces of `text` between `separator`s, empty ones included ("a,,b," gives "a", "", "b",
// ""); an empty text has no pieces. The views point into `text`.
std::vector<std::string_view> split_text(std::string_view text, char separator);

}  // namespace gvf::commands
