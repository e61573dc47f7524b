/*
 * Builds temporary names from the pieces temporary_prefix hands to its callback plus a fixed
 * six-character end, then checks that target_of_temporary gets the original path back, or nothing
 * when the name does not carry it.
 */
#include "outcome/temporary_names.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace gvf::outcome {
namespace {

std::string temporary_name(const std::string& target)
{
    std::string name;
    temporary_prefix(target, [&](std::string_view part) { name += part; });
    return name + "Ab12Cd";
}

// A leftover's target is found from its name wherever the name keeps it.
TEST(TemporaryNames, TheTargetIsReadBackFromTheName)
{
    // The base alone is ten characters under k_longest_name, but the prefix and the six-character
    // end no longer fit beside it, so no target can be read back.
    const std::string long_base(k_longest_name - 10, 'n');
    struct Case {
        std::string name;
        std::string path;
        std::optional<std::string> target;
    };
    const Case cases[] = {
        {"top level", temporary_name("a.c"), "a.c"},
        {"in a directory", temporary_name("sub/dir/b.c"), "sub/dir/b.c"},
        {"a name of one letter", temporary_name("x"), "x"},
        {"a hidden file", temporary_name("sub/.hidden"), "sub/.hidden"},
        {"a name too long to be kept", temporary_name("sub/" + long_base), std::nullopt},
        {"no temporary form", "sub/a.c", std::nullopt},
        {"a user's look-alike without the random end", "sub/.a.c.varn-format-", std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(target_of_temporary(row.path), row.target) << row.path;
    }
}

}  // namespace
}  // namespace gvf::outcome
