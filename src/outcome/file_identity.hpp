#pragma once
// A working copy's identity: what `lstat` says of it, as a small hash.
//
// Device, inode, type and permission bits, links, owner, group, size, and the modification and
// change times go into 64 bits, so that a run can hold one for each of a hundred thousand files.
// Any save, rename over, touch, chmod or new link changes it. A missing file has an identity of
// its own, `k_missing`; a path that cannot be looked at, `k_unreadable`.

#include <cstdint>
#include <sys/stat.h>

namespace gvf::outcome {

constexpr std::uint64_t k_missing = 0;
constexpr std::uint64_t k_unreadable = 1;

std::uint64_t file_identity(const struct stat& status);

// The identity of the file at `path` now (a symbolic link is not followed).
std::uint64_t current_identity(const char* path);

}  // namespace gvf::outcome
