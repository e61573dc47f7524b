#pragma once
// The command-line options in declaration order, with their defaults and help texts.
//
// The table drives both the parser and the help. Each entry knows how to store itself into
// the options record; `default_options` fills the record from the configuration.

#include "frontend/config.hpp"
#include "frontend/options.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::frontend {

extern const std::vector<std::string_view> k_default_extensions;

enum class OptionKind { flag, count, value };

struct OptionSpec {
    std::vector<std::string> long_names;  // without the leading "--"
    char short_name;                       // '\0' when there is none
    OptionKind kind;
    std::string value_name;                // shown in the help for a value option
    std::string help;
    // Stores the option (with its value, for a value option); false when the value is invalid.
    std::function<bool(Options&, const std::string&)> store;
};

const std::vector<OptionSpec>& option_table();

// The defaults, from the configuration where it sets them. A configured value the option would
// refuse is returned in `invalid_key` and left at its built-in default.
Options default_options(const ConfigMap& config, std::string& invalid_key);

}  // namespace gvf::frontend
