#pragma once
// What a run killed among its swaps left under its temporary names (see pending_writes.hpp).
//
// Such a file holds either a new content of the run's, not swapped in yet, or what its target
// held: the old file, kept under the temporary name for putting back. By then both are held by
// objects of the repository: the new contents were stored as they were written, the old ones by
// the last look, each in the form the way back keeps (way_back.hpp): the bytes as they stand,
// or, for a filtered file, the form Git stores at its target. `remove_files_held_elsewhere`
// removes each file whose content an object holds in one of those forms; any other (one changed
// since, say) may be the only copy of what a user had, and stays, with a warning naming it.
// Nothing is stored. Run in the top level of the working tree, under the repository lock.

#include <string>
#include <vector>

namespace gvf::outcome {

void remove_files_held_elsewhere(const std::vector<std::string>& names);

}  // namespace gvf::outcome
