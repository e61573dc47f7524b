#pragma once
// The usage line, the description and the generated help.

#include <string>
#include <string_view>

namespace gvf::frontend {

extern const std::string_view k_program_name;
extern const std::string_view k_usage;
extern const std::string_view k_description;

// "usage: " and the usage text, then the description, the positional arguments, the help
// option and every option of the table in its order.
std::string help_text();

}  // namespace gvf::frontend
