#pragma once
// The command-line options in declaration order, with their defaults and help texts.
//
// The table drives both the parser and the help. Each entry knows how to store itself into
// the options record; `default_options` fills the record from the configuration.

#include "frontend/config.hpp"
#include "frontend/options.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::frontend {

extern const std::vector<std::string_view> k_default_extensions;

// An `optional_value` takes its value only after "=" (--install-hook=fix), else it stores "".
enum class OptionKind { flag, count, value, optional_value };

// What is wrong with a refused value; empty when the value alone says it.
using Refusal = std::optional<std::string>;

struct OptionSpec {
    std::vector<std::string> long_names;  // without the leading "--"
    char short_name;                       // '\0' when there is none
    OptionKind kind;
    std::string value_name;                // shown in the help for a value option
    std::string help;
    // Stores the option (with its value, for a value option), or refuses the value.
    std::function<Refusal(Options&, const std::string&)> store;
};

const std::vector<OptionSpec>& option_table();

// A configured value the option it sets would refuse.
struct BadSetting {
    std::string key;     // as the help names it: "varnFormat.jobs"
    std::string option;  // the option's first long name: "jobs"
    std::string problem;         // empty when the value alone says it
    std::string value;
    bool missing_value = false;  // written without "=": no text at all
};

// What to do about a refused value of the option whose first long name is `option`, or nothing.
std::string_view value_hint(std::string_view option);

// The defaults, from the configuration where it sets them. A configured value the option would
// refuse is left at its built-in default and added to `bad_settings`: an error only when the
// command line does not set the option.
Options default_options(const ConfigMap& config, std::vector<BadSetting>& bad_settings);

}  // namespace gvf::frontend
