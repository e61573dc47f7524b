#include "commands/environment.hpp"

#include "commands/portability.hpp"

namespace gvf::commands {

Environment Environment::capture()
{
    Environment copy;
    for (char** entry = process_environment(); *entry != nullptr; ++entry) {
        copy.m_entries.emplace_back(*entry);
    }
    for (std::string& entry : copy.m_entries) {
        copy.m_pointers.push_back(entry.data());
    }
    copy.m_pointers.push_back(nullptr);
    return copy;
}

}  // namespace gvf::commands
