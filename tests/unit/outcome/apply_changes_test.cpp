/*
 * Checks how split_nul_names cuts a NUL-separated listing into names, with or without a final NUL.
 */
#include "outcome/apply_changes.hpp"

#include <gtest/gtest.h>

namespace gvf::outcome {
namespace {

using namespace std::string_literals;

TEST(SplitNulNames, TableOfListings)
{
    using Names = std::vector<std::string>;
    struct Case {
        std::string listing;
        Names expected;
    };
    // The s suffix keeps the bytes after the first NUL, where a plain literal would end. Repeated
    // NULs give no empty names.
    const std::vector<Case> cases = {
        {"", {}},
        {"\0"s, {}},
        {"a.c\0"s, {"a.c"}},
        {"a.c"s, {"a.c"}},
        {"src/a.c\0b.c\0\0\0"s, {"src/a.c", "b.c"}},
        {"my file.c\0tab\there.c\0new\nline.c\0"s, {"my file.c", "tab\there.c", "new\nline.c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.listing));
        EXPECT_EQ(split_nul_names(c.listing), c.expected);
    }
}

}  // namespace
}  // namespace gvf::outcome
