#pragma once
// A copy of the whole process environment, taken at one moment.
//
// Children normally inherit the tool's environment as it is when they start. A child that must
// not see a change made later (the user's own index, while a temporary index is in force) is
// started with a copy taken before the change.

#include <string>
#include <vector>

namespace gvf::commands {

class Environment {
public:
    static Environment capture();

    // A NULL-terminated array for posix_spawn; valid while this object lives unchanged.
    char* const* envp() const { return m_pointers.data(); }

private:
    std::vector<std::string> m_entries;
    std::vector<char*> m_pointers;
};

}  // namespace gvf::commands
