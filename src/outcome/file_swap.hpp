#pragma once
// Moving a new file over its target in a way that can be taken back.
//
// Where the system swaps two names in one step (`commands::exchange_paths`), the new file takes
// the target's name and the old file the temporary name, at once: the old file is kept whole
// (its inode, links and times) until the caller lets it go, and a second swap puts it back.
// Elsewhere, or on a file system that cannot swap, the new file is renamed over the target and
// the old one is gone. A target that was missing gets the new file by a rename, which a rename
// back takes away.

#include <optional>
#include <string>

namespace gvf::outcome {

enum class Swap : unsigned char {
    kept_old,      // the old file is under the temporary name
    into_missing,  // there was no old file
    over_old,      // the old file is gone
};

// Moves `temporary` over `target`: how, or nothing (errno set) when nothing moved.
std::optional<Swap> swap_in(const std::string& temporary, const std::string& target, bool target_missing);

// Takes a swap back, the new file returning to `temporary`: whether the target is as it was.
bool swap_back(const std::string& temporary, const std::string& target, Swap swap);

}  // namespace gvf::outcome
