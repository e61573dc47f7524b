#pragma once
// What the front end asks of the commit history: merge bases and first parents.
//
// `find_merge_base` serves `--merge-base`, `--diff_from_common_commit` and `A...B`; when there are
// several (after criss-cross merges) `git merge-base` chooses one. Without any, the run stops
// with "no merge base of 'A' and 'B'". `first_parent` serves `A^!`; a root commit has none, but a
// commit whose parent is missing (cut off by a shallow clone) stops the run rather than pass for
// a root. In a shallow repository both stops add a hint on how to fetch more history. A word
// Git does not know stops the run with Git's message alone.

#include <optional>
#include <string>
#include <string_view>

namespace gvf::frontend {

extern const std::string_view k_shallow_history_hint;

std::string find_merge_base(const std::string& one, const std::string& other);

// The first parent's id of the commit `commit` (a word naming one), or nothing for a root commit;
// messages call the commit `shown`.
std::optional<std::string> first_parent(const std::string& commit, const std::string& shown);

}  // namespace gvf::frontend
