#include "trees/conversion_check.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gvf::trees {
namespace {

// `core.autocrlf` as the configuration list gives it reads as Git reads the setting.
TEST(ConversionCheck, AutocrlfAsTheConfigurationListGivesIt)
{
    struct Case {
        std::optional<std::string> listed;
        bool converts;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false}, {"true", true}, {"TRUE", true}, {"yes", true}, {"1", true},   {"input", true},
        {"false", false},      {"No", false},  {"off", false}, {"0", false},  {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed.value_or("(not set)"));
        EXPECT_EQ(autocrlf_converts(autocrlf_of_listed(c.listed)), c.converts);
    }
}

}  // namespace
}  // namespace gvf::trees
