/*
 * Checks the permission bits that permission_bits works out from the working copy's mode, the
 * entry's executable flag and the umask.
 */
#include "outcome/file_properties.hpp"

#include <gtest/gtest.h>
#include <optional>

namespace gvf::outcome {
namespace {

TEST(PermissionBits, FollowTheWorkingCopyAndTheEntry)
{
    struct Case {
        const char* name;
        std::optional<mode_t> working;
        ModeRule rule;
        mode_t expected;
    };
    // The rule's first value is the entry's executable bit, the second keeps the working mode
    // whole. Without a working copy the umask 022 turns 0666 into 0644 and 0777 into 0755. For
    // 0640 the executable bits follow the read bits of owner and group, which gives 0750.
    const Case cases[] = {
        {"no working copy, plain entry", std::nullopt, {false, false}, 0644},
        {"no working copy, executable entry", std::nullopt, {true, false}, 0755},
        {"private file stays private", 0600, {false, false}, 0600},
        {"read-only file stays read-only", 0444, {false, false}, 0444},
        {"setgid and sticky bits kept", 03755, {true, false}, 03755},
        {"executable entry: the bits where the file can be read", 0640, {true, false}, 0750},
        {"executable entry: bits already there are kept as they are", 0741, {true, false}, 0741},
        {"plain entry: every executable bit goes", 0751, {false, false}, 0640},
        {"kept whole: the entry does not count", 0751, {false, true}, 0751},
        {"kept whole: not made executable either", 0600, {true, true}, 0600},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A null pointer means no working copy, so the 0 put in here is not passed on.
        mode_t working = row.working.value_or(0);
        EXPECT_EQ(permission_bits(row.working ? &working : nullptr, row.rule, 022), row.expected);
    }
}

}  // namespace
}  // namespace gvf::outcome
