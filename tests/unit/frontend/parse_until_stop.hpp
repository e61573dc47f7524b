#pragma once
// Runs the option parser on words that end the run (help or an option error) and keeps what it
// wrote and the status it stopped with.

#include "commands/fatal.hpp"
#include "frontend/parse_options.hpp"

#include <sstream>
#include <string>
#include <vector>

namespace gvf::frontend {

struct Stopped {
    int status = -1;  // -1: the parser returned without stopping
    std::string out;
    std::string err;
};

inline Stopped parse_until_stop(const std::vector<std::string>& words)
{
    std::ostringstream out;
    std::ostringstream err;
    Stopped stopped;
    try {
        parse_options(words, {}, out, err);
    } catch (const commands::FatalStop& stop) {
        stopped.status = stop.status;
    }
    stopped.out = out.str();
    stopped.err = err.str();
    return stopped;
}

}  // namespace gvf::frontend
