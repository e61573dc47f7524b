#pragma once
// What the working tree holds now, asked of Git without writing anything.
//
// `hash_working_files` gives, for each name, the id Git would store for the working-tree file
// (its clean conversion applied, as `git add` does), or nothing when the file is missing or is no
// longer a regular file: `trees::hash_working_copies`, nothing written unless asked.
// `outside_sparse_checkout` names the files whose index entries are marked skip-worktree: they
// are not in the working tree, and the tool writes none of them.

#include "trees/working_copies.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

namespace gvf::outcome {

using NameAt = trees::NameAt;

// Calls `take(position, id)` for each file in position order, with the id Git would store for
// its working copy, or nothing when that is missing or not a regular file.
//
// `see_identity`, when given, gets each file's identity (file_identity.hpp), taken with the
// `lstat` that comes just before Git hashes it: a change after that shows in the identity, one
// before it in the id. With `write` Git stores what it hashes; with `raw` it hashes the bytes as
// they stand, without the path's clean conversion.
using TakeId = trees::TakeId;
using SeeIdentity = std::function<void(std::size_t position, std::uint64_t identity)>;
using HashOptions = trees::HashOptions;
void hash_working_files(std::size_t count, const NameAt& name_at, const TakeId& take,
                        const SeeIdentity& see_identity = {}, HashOptions options = {});

// The same, except that with `options.raw` the files `clean_at(position)` names are hashed in
// their clean form all the same: those whose clean form is all that may be stored of them. The
// calls come in position order within each form, the raw ones first.
using PositionTest = std::function<bool(std::size_t position)>;
void hash_working_files_in_forms(std::size_t count, const NameAt& name_at, const PositionTest& clean_at,
                                 const TakeId& take, const SeeIdentity& see_identity, HashOptions options);

std::unordered_set<std::string> outside_sparse_checkout(std::size_t count, const NameAt& name_at);

}  // namespace gvf::outcome
