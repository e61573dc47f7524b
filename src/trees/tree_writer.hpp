#pragma once
// Writing Git trees through the temporary index.
//
// `create_tree` runs `git update-index --add -z MODE` inside a temporary index scope and feeds
// it the records of `next_record` one at a time, each produced only after the previous one was
// written, so a producer may start other children while the update process runs. The tree id
// comes from `git write-tree` in the same scope.

#include "commands/environment.hpp"
#include "trees/staged_entries.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gvf::trees {

// Produces the next record, or nothing when all were produced.
using RecordSource = std::function<std::optional<std::string>()>;

// `abandon`, when given, runs inside the scope if the run stops while records are produced, so
// that the producer reaps the children it still runs before the temporary index goes.
std::string create_tree(const RecordSource& next_record, const std::string& mode,
                        const std::function<void()>& abandon = {});

// A tree of the working-tree content of `filenames` (paths relative to the top level).
std::string create_tree_from_workdir(const std::vector<std::string>& filenames);

// A tree of the staged entries of `filenames`, as `staged` found them in the user's index.
std::string create_tree_from_index(const std::vector<std::string>& filenames, const StagedEntries& staged);

}  // namespace gvf::trees
