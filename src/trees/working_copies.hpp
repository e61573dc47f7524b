#pragma once
// The working copies as Git would store them.
//
// `hash_working_copies` gives, for each name, the id Git gives the working-tree file's content
// in the form it stores (the path's clean conversion applied, as `git add` does), or nothing when
// the file is missing or is no regular file: one `git hash-object --stdin-paths` for all of
// them. The names go to Git through a temporary file and the ids are read as they come,
// so neither list is ever held. It runs in the top level with the tool's environment.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace gvf::trees {

// The name of the file at a position.
using NameAt = std::function<std::string_view(std::size_t)>;

// Calls `take(position, id)` for each file in position order. `see_status`, when given, gets
// each file's `lstat` result (nothing there: null), taken just before Git hashes it.
// With `write` Git stores what it hashes; with `raw` it hashes the bytes as they stand, without
// the path's clean conversion.
using TakeId = std::function<void(std::size_t position, std::optional<std::string_view> id)>;
using SeeStatus = std::function<void(std::size_t position, const struct stat* status)>;
struct HashOptions {
    bool write = false;
    bool raw = false;
};
void hash_working_copies(std::size_t count, const NameAt& name_at, HashOptions options, const TakeId& take,
                         const SeeStatus& see_status = {});

// What a run says when a working copy is no longer the content it read: "NAME changed while it
// was being formatted; run again".
std::string changed_while_formatting(std::string_view name);

}  // namespace gvf::trees
