/*
 * Adds to `trees::hash_working_copies` what the callers here need: an identity made from each
 * `lstat` result, and a split of one list into two calls when its files need different forms.
 * `hash_working_files_in_forms` goes through `hash_working_files` for each part and turns the
 * positions within a part back into the caller's. The sparse checkout question stands apart,
 * answered from the index states without hashing.
 */
#include "outcome/working_files.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/temporary_file.hpp"
#include "commands/text.hpp"
#include "discovery/index_state.hpp"
#include "outcome/file_identity.hpp"
#include "trees/working_copies.hpp"

#include <sys/stat.h>
#include <vector>

namespace gvf::outcome {

void hash_working_files(std::size_t count, const NameAt& name_at, const TakeId& take,
                        const SeeIdentity& see_identity, HashOptions options)
{
    trees::SeeStatus see_status;
    if (see_identity) {
        // Without a status the identity is looked up by name; the copy into a string gives the
        // call the ending NUL that a view lacks.
        see_status = [&](std::size_t i, const struct stat* status) {
            see_identity(i, status != nullptr ? file_identity(*status) : current_identity(std::string(name_at(i)).c_str()));
        };
    }
    trees::hash_working_copies(count, name_at, options, take, see_status);
}

void hash_working_files_in_forms(std::size_t count, const NameAt& name_at, const PositionTest& clean_at,
                                 const TakeId& take, const SeeIdentity& see_identity, HashOptions options)
{
    std::vector<std::size_t> clean;
    // Without `raw` the loop ends at once: everything is hashed in its clean form anyway, so one
    // call does.
    for (std::size_t i = 0; options.raw && i < count; ++i) {
        if (clean_at(i)) {
            clean.push_back(i);
        }
    }
    if (clean.empty()) {
        hash_working_files(count, name_at, take, see_identity, options);
        return;
    }
    std::vector<std::size_t> raw;
    raw.reserve(count - clean.size());
    // `clean` is in ascending order, so one walk splits the list without asking `clean_at` again:
    // of four files with `clean` {1, 3}, `raw` gets {0, 2}.
    for (std::size_t i = 0, next_clean = 0; i < count; ++i) {
        if (next_clean < clean.size() && clean[next_clean] == i) {
            ++next_clean;
        } else {
            raw.push_back(i);
        }
    }
    auto hash_these = [&](const std::vector<std::size_t>& positions, bool as_raw) {
        // Stays empty when the caller gave none, since a wrapper around an empty function would
        // pass the test in `hash_working_files` and then throw.
        SeeIdentity see;
        if (see_identity) {
            see = [&](std::size_t k, std::uint64_t identity) { see_identity(positions[k], identity); };
        }
        hash_working_files(
            positions.size(), [&](std::size_t k) { return name_at(positions[k]); },
            [&](std::size_t k, std::optional<std::string_view> id) { take(positions[k], id); }, see,
            HashOptions{options.write, as_raw});
    };
    hash_these(raw, true);
    hash_these(clean, false);
}

std::unordered_set<std::string> outside_sparse_checkout(std::size_t count, const NameAt& name_at)
{
    std::unordered_set<std::string_view> wanted;
    wanted.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        wanted.insert(name_at(i));
    }
    discovery::IndexStates states =
        discovery::IndexStates::read([&](const std::string& name) { return wanted.count(name) != 0; });
    std::unordered_set<std::string> outside;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name(name_at(i));
        if (states.is_skip_worktree(name)) {
            outside.insert(std::move(name));
        }
    }
    return outside;
}

}  // namespace gvf::outcome
