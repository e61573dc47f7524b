#pragma once
// The usage line, the description, the version and the generated help.
//
// The help keeps every line within 100 columns: an option's text that would run past them goes
// on below, aligned with the text above.

#include <string>
#include <string_view>

namespace gvf::frontend {

extern const std::string_view k_program_name;
extern const std::string_view k_usage;
extern const std::string_view k_description;
extern const std::string_view k_version;  // the project's version, given by the build

// "usage: " and the usage text, then the description, the positional arguments, the help and
// version options and every option of the table in its order.
std::string help_text();

// "git-varn-format " and the version, and a newline.
std::string version_text();

}  // namespace gvf::frontend
