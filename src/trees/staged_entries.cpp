#include "trees/staged_entries.hpp"

#include "commands/argument_batches.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"

namespace gvf::trees {

StagedEntries StagedEntries::read(const std::vector<std::string>& filenames, const commands::Environment& user_env)
{
    StagedEntries entries;
    commands::Command base =
        commands::git_command({"--literal-pathspecs", "ls-files", "--stage", "-z", "--"});
    commands::RunOptions options;
    options.env = &user_env;
    for (const commands::Command& command :
         commands::argument_batches(base, filenames, commands::argument_room())) {
        if (command.size() == base.size()) {
            continue;
        }
        entries.add_listing(commands::run(command, options));
    }
    return entries;
}

void StagedEntries::add_listing(std::string_view listing)
{
    while (!listing.empty()) {
        std::size_t end = listing.find('\0');
        std::string_view record = listing.substr(0, end);
        listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
        std::size_t tab = record.find('\t');
        if (tab == std::string_view::npos) {
            continue;
        }
        m_records.try_emplace(std::string(record.substr(tab + 1)), record);
    }
}

std::string_view StagedEntries::record_of(const std::string& filename) const
{
    auto found = m_records.find(filename);
    return found == m_records.end() ? std::string_view() : std::string_view(found->second);
}

}  // namespace gvf::trees
