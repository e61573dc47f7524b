/*
 * Tries to exchange the two names and falls back to a rename where that is unsupported. The `Swap`
 * returned says which way was taken, and `swap_back` needs that same value, as each way is undone
 * differently.
 */
#include "outcome/file_swap.hpp"

#include "commands/portability.hpp"

#include <cerrno>
#include <cstdio>

namespace gvf::outcome {

std::optional<Swap> swap_in(const std::string& temporary, const std::string& target, bool target_missing)
{
    // An exchange needs a file under both names.
    if (target_missing) {
        if (std::rename(temporary.c_str(), target.c_str()) != 0) {
            return std::nullopt;
        }
        return Swap::into_missing;
    }
    if (commands::exchange_paths(temporary.c_str(), target.c_str()) == 0) {
        return Swap::kept_old;
    }
    // No swap here (ENOSYS), or not on this file system (EINVAL): a rename is all there is.
    if (errno != ENOSYS && errno != EINVAL) {
        return std::nullopt;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        return std::nullopt;
    }
    return Swap::over_old;
}

bool swap_back(const std::string& temporary, const std::string& target, Swap swap)
{
    switch (swap) {
    case Swap::kept_old:
        return commands::exchange_paths(temporary.c_str(), target.c_str()) == 0;
    case Swap::into_missing:
        return std::rename(target.c_str(), temporary.c_str()) == 0;
    // Nothing is left to put back, so the target keeps the new content and the answer is false.
    case Swap::over_old:
        break;
    }
    return false;
}

}  // namespace gvf::outcome
