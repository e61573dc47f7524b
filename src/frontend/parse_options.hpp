#pragma once
// Parsing the command line.
//
// `split_dash_dash` separates the words from the first exact "--" on, before any parsing, so a
// "--" where an option's value would stand splits too. `parse_options` then reads the words
// before it against the option table: long options by their full name or any prefix that names
// exactly one option (an exact name always wins), values joined by "=" or as the next word,
// short flags alone or combined, counts adding up, every other word positional.
//
// A request for help writes the help to `out` and ends the run with status 0; an option error
// writes the usage and an error line naming the program to `err` and ends it with status 2. A
// configured value that its option would refuse is such an error too, unless the words set the
// option themselves.

#include "frontend/config.hpp"
#include "frontend/options.hpp"

#include <ostream>
#include <string>
#include <vector>

namespace gvf::frontend {

struct SplitWords {
    std::vector<std::string> before;
    std::vector<std::string> dash_dash;  // "--" itself first, when one was given
};

SplitWords split_dash_dash(const std::vector<std::string>& words);

Options parse_options(const std::vector<std::string>& words, const ConfigMap& config, std::ostream& out,
                      std::ostream& err);

}  // namespace gvf::frontend
