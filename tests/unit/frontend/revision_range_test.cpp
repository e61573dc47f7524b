/*
 * Checks which words parse_revision_range takes as a range and how it fills the kind and the two
 * sides. Each row pairs a word with the whole RevisionRange it must give, or nullopt where the
 * word is no range, and one equality compares them, so a wrong kind or side fails too.
 */
#include "frontend/revision_range.hpp"

#include <gtest/gtest.h>

namespace gvf::frontend {
namespace {

TEST(ParseRevisionRange, TableOfWords)
{
    struct Case {
        std::string word;
        std::optional<RevisionRange> expected;
    };
    // A side left out becomes HEAD, and "^!" ranges leave the first side empty. Dots win over a
    // "^!" before them: "HEAD^!..main" is a two-dot range from "HEAD^!". Three dots are taken
    // where there are three, so the fourth dot of "a....b" goes to the right side.
    const std::vector<Case> cases = {
        {"main..HEAD", RevisionRange{RangeKind::two_dot, "main", "HEAD"}},
        {"main...feature", RevisionRange{RangeKind::three_dot, "main", "feature"}},
        {"HEAD~3..", RevisionRange{RangeKind::two_dot, "HEAD~3", "HEAD"}},
        {"..origin/main", RevisionRange{RangeKind::two_dot, "HEAD", "origin/main"}},
        {"v1...", RevisionRange{RangeKind::three_dot, "v1", "HEAD"}},
        {"...", RevisionRange{RangeKind::three_dot, "HEAD", "HEAD"}},
        {"HEAD^!", RevisionRange{RangeKind::first_parent, "", "HEAD"}},
        {"v1.0^{}^!", RevisionRange{RangeKind::first_parent, "", "v1.0^{}"}},
        // The first ".." splits, as in Git; whether the sides name commits is Git's to say.
        {"a..b..c", RevisionRange{RangeKind::two_dot, "a", "b..c"}},
        {"a....b", RevisionRange{RangeKind::three_dot, "a", ".b"}},
        {"HEAD^!..main", RevisionRange{RangeKind::two_dot, "HEAD^!", "main"}},
        {"^!", std::nullopt},
        {"HEAD", std::nullopt},
        {"HEAD^", std::nullopt},
        {"HEAD^@", std::nullopt},
        {"^main", std::nullopt},
        {"HEAD^-", std::nullopt},
        {"v1.2.c", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(parse_revision_range(c.word), c.expected);
    }
}

}  // namespace
}  // namespace gvf::frontend
