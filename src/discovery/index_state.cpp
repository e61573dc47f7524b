#include "discovery/index_state.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/process.hpp"
#include "commands/text.hpp"
#include "discovery/line_reader.hpp"

namespace gvf::discovery {

IndexStates IndexStates::read(const std::function<bool(const std::string&)>& wanted)
{
    commands::Command command = commands::git_command({"ls-files", "-t", "-z"});
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::empty_input();
    spawn.out = commands::StreamSpec::pipe();
    commands::Process listing(command, std::move(spawn));
    IndexStates states;
    LineReader reader = LineReader::whole_records(listing.output().get(), '\0');
    while (std::optional<std::string_view> record = reader.next_line()) {
        states.add_record(*record, wanted);
    }
    listing.output().close();
    if (int status = listing.wait(); status != 0) {
        // Git has written its own message to standard error already.
        commands::write_error_line(commands::command_returned(command, status));
        commands::fatal_stop(2);
    }
    return states;
}

void IndexStates::add_record(std::string_view record, const std::function<bool(const std::string&)>& wanted)
{
    if (!record.empty() && record.back() == '\0') {
        record.remove_suffix(1);
    }
    if (record.size() < 3 || record[1] != ' ') {
        return;
    }
    std::unordered_set<std::string>* kept = record[0] == 'M'   ? &m_unmerged
                                            : record[0] == 'S' ? &m_skip_worktree
                                                               : nullptr;
    std::string name(record.substr(2));
    if (kept != nullptr && wanted(name)) {
        kept->insert(std::move(name));
    }
}

}  // namespace gvf::discovery
