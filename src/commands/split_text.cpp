/*
 * Cuts a text at each separator into views, without copying.
 */
#include "commands/split_text.hpp"

namespace gvf::commands {

std::vector<std::string_view> split_text(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    if (text.empty()) {
        return pieces;
    }
    for (;;) {
        std::size_t end = text.find(separator);
        // With `npos` as its length, `substr` takes all that is left, even an empty rest after a
        // final separator.
        pieces.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return pieces;
        }
        text.remove_prefix(end + 1);
    }
}

}  // namespace gvf::commands
