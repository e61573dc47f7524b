#pragma once
// Suggestions for a mistyped long option: the known names closest to what was typed.
//
// Closeness is the number of single-letter edits (insert, delete, replace, or swap two
// neighbours) between the two names. A name is suggested only when it is close for its length:
// at most one edit for names of up to four letters, else at most a third of the typed length, so
// that "--stagged" suggests "--staged" while "--frobnicate" suggests nothing.

#include <string>
#include <string_view>
#include <vector>

namespace gvf::frontend {

// The number of edits that turn `one` into `other`.
std::size_t edit_distance(std::string_view one, std::string_view other);

// The names of `known` nearest to `typed` within the limit, in the order of `known`; empty when
// none is close enough.
std::vector<std::string> nearest_names(std::string_view typed, const std::vector<std::string>& known);

}  // namespace gvf::frontend
