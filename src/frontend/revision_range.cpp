/*
 * Splits a word into a kind and two sides by its punctuation alone, giving nothing when neither
 * form fits.
 */
#include "frontend/revision_range.hpp"

namespace gvf::frontend {

namespace {

std::string side_or_head(std::string_view side)
{
    return side.empty() ? "HEAD" : std::string(side);
}

}  // namespace

std::optional<RevisionRange> parse_revision_range(std::string_view word)
{
    constexpr std::string_view first_parent_suffix = "^!";
    std::size_t dots = word.find("..");
    if (dots != std::string_view::npos) {
        // For "A...B", `dots` is 1, the third "." sits at 3 and `to` starts at 4. For "A.." the
        // `substr` starts at the end and is empty, which is allowed.
        bool symmetric = word.substr(dots + 2, 1) == ".";
        std::string_view from = word.substr(0, dots);
        std::string_view to = word.substr(dots + (symmetric ? 3 : 2));
        return RevisionRange{symmetric ? RangeKind::three_dot : RangeKind::two_dot, side_or_head(from),
                             side_or_head(to)};
    }
    // Strictly longer, so a bare "^!" names no commit and gives nothing.
    if (word.size() > first_parent_suffix.size() &&
        word.substr(word.size() - first_parent_suffix.size()) == first_parent_suffix) {
        return RevisionRange{RangeKind::first_parent, "",
                             std::string(word.substr(0, word.size() - first_parent_suffix.size()))};
    }
    return std::nullopt;
}

}  // namespace gvf::frontend
