#pragma once
// The messages the tool sends its watchdog (see watchdog.hpp): a fixed header, then the path it
// names, if any. Both ends are the same program, so the layout is the machine's own.

#include <cstdint>

namespace gvf::commands::watchdog_message {

enum Kind : char {
    k_group = 'G',        // a formatter's process group
    k_child = 'C',        // a child in the tool's process group
    k_forget_child = 'c',
    k_file = 'F',
    k_forget_file = 'f',
    k_lock = 'L',
    k_forget_all = 'X',
};

struct Header {
    char kind;
    char reserved[3];
    std::int32_t pid;
    std::uint32_t length;  // of the path that follows
};

}  // namespace gvf::commands::watchdog_message
