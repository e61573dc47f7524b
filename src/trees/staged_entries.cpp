/*
 * Runs `git ls-files` over the given names and indexes the output by path, so that later lookups
 * need no further Git call.
 */
#include "trees/staged_entries.hpp"

#include "commands/argument_batches.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"

namespace gvf::trees {

StagedEntries StagedEntries::read(const std::vector<std::string>& filenames)
{
    StagedEntries entries;
    commands::Command base =
        commands::git_command({"--literal-pathspecs", "ls-files", "--stage", "-z", "--"});
    for (const std::string& listing : commands::run_in_batches(base, filenames, {}, false)) {
        entries.add_listing(listing);
    }
    return entries;
}

void StagedEntries::add_listing(std::string_view listing)
{
    for (std::string_view record : commands::split_text(listing, '\0')) {
        std::size_t tab = record.find('\t');
        // The first tab ends the mode, id and stage, so a tab inside the path stays in the key.
        // `try_emplace` ignores later records of the same path: of stages 1, 2 and 3, stage 1 is
        // kept.
        if (tab != std::string_view::npos) {
            m_records.try_emplace(std::string(record.substr(tab + 1)), record);
        }
    }
}

std::string_view StagedEntries::record_of(const std::string& filename) const
{
    auto found = m_records.find(filename);
    return found == m_records.end() ? std::string_view() : std::string_view(found->second);
}

}  // namespace gvf::trees
