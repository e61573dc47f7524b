#pragma once
// The range words Git users write for a change, read as Git reads them.
//
//   A..B   the change from A to B;
//   A...B  the change from the merge base of A and B to B;
//   A^!    the change A made: from its first parent to A.
// An empty side of ".." or "..." stands for HEAD, as in Git. The first ".." of the word splits
// it, and a third "." makes it "..."; whether the sides name commits is for Git to say.

#include <optional>
#include <string>
#include <string_view>

namespace gvf::frontend {

enum class RangeKind { two_dot, three_dot, first_parent };

struct RevisionRange {
    RangeKind kind;
    std::string from;  // empty for `first_parent`
    std::string to;

    bool operator==(const RevisionRange&) const = default;
};

std::optional<RevisionRange> parse_revision_range(std::string_view word);

}  // namespace gvf::frontend
