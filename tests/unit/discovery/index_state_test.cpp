/*
 * Feeds `IndexStates` records of a state letter, a space and a name, then checks which names it
 * reports as unmerged, skip-worktree or assumed unchanged.
 */
#include "discovery/index_state.hpp"

#include <gtest/gtest.h>

namespace gvf::discovery {
namespace {

TEST(IndexStates, KeepsTheStatesOfTheWantedNames)
{
    // `M` means unmerged and `S` skip-worktree; a lower-case letter adds assumed unchanged, so `s`
    // sets two states. An unmerged path can have several index entries, hence the repeated `b.c`.
    // A NUL at the end is not part of the name, and records without a space or a name, such as
    // `Mx.c`, are ignored.
    const std::vector<std::string> records = {
        "H a.c", "M b.c", "M b.c", "M b.c", "S out/c.c", "S out/other.c", "M d.c",
        std::string("S t\tab \xc3\xa9.c") + '\0', "C e.c", "R f.c", "K g.c", "h hidden.c", "s both.c",
        "", "M", "Mx.c",
    };
    // Refused names must leave no state, although their records say `S` and `M`.
    auto wanted = [](const std::string& name) { return name != "out/other.c" && name != "d.c"; };
    IndexStates states;
    for (const std::string& record : records) {
        states.add_record(record, wanted);
    }
    struct Case {
        std::string name;
        bool unmerged;
        bool skip_worktree;
        bool assumed_unchanged;
    };
    const std::vector<Case> cases = {
        {"a.c", false, false, false},
        {"b.c", true, false, false},
        {"out/c.c", false, true, false},
        {"out/other.c", false, false, false},
        {"d.c", false, false, false},
        {"t\tab \xc3\xa9.c", false, true, false},
        {"e.c", false, false, false},
        {"g.c", false, false, false},
        {"hidden.c", false, false, true},
        {"both.c", false, true, true},
        {"x.c", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(states.is_unmerged(c.name), c.unmerged);
        EXPECT_EQ(states.is_skip_worktree(c.name), c.skip_worktree);
        EXPECT_EQ(states.is_assumed_unchanged(c.name), c.assumed_unchanged);
    }
}

}  // namespace
}  // namespace gvf::discovery
