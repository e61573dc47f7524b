/*
 * Folds eleven fields of a `stat` result into one number, each step of `mix` taking in the hash so
 * far, so the order of the fields counts too. `current_identity` looks at a path and hashes what
 * it finds, or answers with one of the two reserved values.
 */
#include "outcome/file_identity.hpp"

#include <cerrno>
#include <initializer_list>

namespace gvf::outcome {

namespace {

// One step of splitmix64: every bit of `value` reaches every bit of the result.
std::uint64_t mix(std::uint64_t hash, std::uint64_t value)
{
    std::uint64_t z = hash + value + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

std::uint64_t file_identity(const struct stat& status)
{
    std::uint64_t hash = 0;
    for (std::uint64_t value : {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                                static_cast<std::uint64_t>(status.st_mode), static_cast<std::uint64_t>(status.st_nlink),
                                static_cast<std::uint64_t>(status.st_uid), static_cast<std::uint64_t>(status.st_gid),
                                static_cast<std::uint64_t>(status.st_size),
                                static_cast<std::uint64_t>(status.st_mtim.tv_sec),
                                static_cast<std::uint64_t>(status.st_mtim.tv_nsec),
                                static_cast<std::uint64_t>(status.st_ctim.tv_sec),
                                static_cast<std::uint64_t>(status.st_ctim.tv_nsec)}) {
        hash = mix(hash, value);
    }
    // 0 and 1 are taken, so a hash that lands on them becomes 2 or 3 and a present file never
    // reads as missing or unreadable.
    return hash == k_missing || hash == k_unreadable ? hash + 2 : hash;
}

std::uint64_t current_identity(const char* path)
{
    struct stat status {};
    if (lstat(path, &status) == 0) {
        return file_identity(status);
    }
    // ENOTDIR means a parent in the path is no directory, so the file is just as absent.
    return errno == ENOENT || errno == ENOTDIR ? k_missing : k_unreadable;
}

}  // namespace gvf::outcome
