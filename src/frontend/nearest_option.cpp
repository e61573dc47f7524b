/*
 * Measures how far a mistyped name is from each known one and gathers the closest, keeping names
 * that tie in the order of the known list.
 */
#include "frontend/nearest_option.hpp"

#include <algorithm>

namespace gvf::frontend {

std::size_t edit_distance(std::string_view one, std::string_view other)
{
    // Three rows of the table of distances between prefixes: the swap of two neighbours looks two
    // rows back.
    std::vector<std::size_t> before_last(other.size() + 1);
    std::vector<std::size_t> last(other.size() + 1);
    std::vector<std::size_t> row(other.size() + 1);
    for (std::size_t j = 0; j <= other.size(); ++j) {
        last[j] = j;
    }
    for (std::size_t i = 1; i <= one.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= other.size(); ++j) {
            std::size_t replace = last[j - 1] + (one[i - 1] == other[j - 1] ? 0 : 1);
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, replace});
            // A swap counts as one edit: for "satged" and "staged", at i = j = 3, the crossed
            // letters match and before_last[1] + 1 gives 1, where two replacements would give 2.
            if (i > 1 && j > 1 && one[i - 1] == other[j - 2] && one[i - 2] == other[j - 1]) {
                row[j] = std::min(row[j], before_last[j - 2] + 1);
            }
        }
        // Rotates the three buffers without copying: the finished row becomes `last`, and the
        // oldest becomes `row`, which the next pass overwrites from its first cell on.
        std::swap(before_last, last);
        std::swap(last, row);
    }
    return last[other.size()];
}

std::vector<std::string> nearest_names(std::string_view typed, const std::vector<std::string>& known)
{
    std::size_t limit = typed.size() <= 4 ? 1 : typed.size() / 3;
    std::size_t best = limit + 1;
    std::vector<std::string> nearest;
    for (const std::string& name : known) {
        std::size_t distance = edit_distance(typed, name);
        if (distance < best) {
            best = distance;
            nearest.clear();
        }
        if (distance == best && std::find(nearest.begin(), nearest.end(), name) == nearest.end()) {
            nearest.push_back(name);
        }
    }
    return nearest;
}

}  // namespace gvf::frontend
