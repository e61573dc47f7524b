#pragma once
// What the working tree holds now, asked of Git without writing anything.
//
// `hash_working_files` gives, for each name, the id Git would store for the working-tree file
// (its clean conversion applied, as `git add` does), or nothing when the file is missing or is no
// longer a regular file: one `git hash-object --stdin-paths` for all of them, nothing written
// unless asked.
// `outside_sparse_checkout` names the files whose index entries are marked skip-worktree: they
// are not in the working tree, and the tool writes none of them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace gvf::outcome {

// The name of the file at a position.
using NameAt = std::function<std::string_view(std::size_t)>;

// Calls `take(position, id)` for each file in position order, with the id Git would store for
// its working copy, or nothing when that is missing or not a regular file. The names go to Git
// through a temporary file and the ids are read as they come, so neither list is ever held.
//
// `see_identity`, when given, gets each file's identity (file_identity.hpp), taken with the
// `lstat` that comes just before Git hashes it: a change after that shows in the identity, one
// before it in the id. With `write` Git stores what it hashes; with `raw` it hashes the bytes as
// they stand, without the path's clean conversion.
using TakeId = std::function<void(std::size_t position, std::optional<std::string_view> id)>;
using SeeIdentity = std::function<void(std::size_t position, std::uint64_t identity)>;
struct HashOptions {
    bool write = false;
    bool raw = false;
};
void hash_working_files(std::size_t count, const NameAt& name_at, const TakeId& take,
                        const SeeIdentity& see_identity = {}, HashOptions options = {});

std::unordered_set<std::string> outside_sparse_checkout(std::size_t count, const NameAt& name_at);

}  // namespace gvf::outcome
