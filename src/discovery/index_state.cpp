#include "discovery/index_state.hpp"

#include "commands/argument_batches.hpp"
#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/process.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "discovery/line_reader.hpp"

namespace gvf::discovery {

namespace {

// Up to this many names Git is asked about the names; with more, a listing of everything is
// cheaper than Git's matching of every entry against every name.
constexpr std::size_t k_names_asked_at_most = 64;

}  // namespace

IndexStates IndexStates::read(const std::function<bool(const std::string&)>& wanted)
{
    commands::Command command = commands::git_command({"ls-files", "-t", "-v", "-z"});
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

IndexStates IndexStates::of(const std::vector<std::string>& names)
{
    std::unordered_set<std::string_view> asked(names.begin(), names.end());
    auto wanted = [&](const std::string& name) { return asked.count(name) != 0; };
    if (names.size() > k_names_asked_at_most) {
        return read(wanted);
    }
    IndexStates states;
    commands::Command base = commands::git_command({"--literal-pathspecs", "ls-files", "-t", "-v", "-z", "--"});
    for (const std::string& listing : commands::run_in_batches(base, names, {}, false)) {
        for (std::string_view record : commands::split_text(listing, '\0')) {
            states.add_record(record, wanted);
        }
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
    std::string name(record.substr(2));
    if (!wanted(name)) {
        return;
    }
    // Only the entries of these states are kept: a whole index may be listed.
    char tag = record[0];
    if (tag == 'M') {
        m_unmerged.insert(name);
    }
    if (tag == 'S' || tag == 's') {
        m_skip_worktree.insert(name);
    }
    if (tag >= 'a' && tag <= 'z') {
        m_assumed_unchanged.insert(std::move(name));
    }
}

}  // namespace gvf::discovery
