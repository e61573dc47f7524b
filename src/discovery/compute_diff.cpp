#include "discovery/compute_diff.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "discovery/diff_parser.hpp"
#include "discovery/line_reader.hpp"

namespace gvf::discovery {

namespace {

commands::Command diff_command(const Comparison& comparison, const std::vector<std::string>& files)
{
    commands::Command command;
    if (comparison.side == Side::commit) {
        command = commands::git_command({"diff-tree", "-p", "-U0", "--no-color"});
    } else {
        command = commands::git_command({"diff-index", "-p", "-U0", "--no-color"});
    }
    if (comparison.from_merge_base) {
        command.push_back("--merge-base");
    }
    if (comparison.side == Side::index) {
        command.push_back("--cached");
    }
    command.push_back(comparison.base);
    if (comparison.side == Side::commit) {
        command.push_back(comparison.commit);
    }
    command.push_back("--");
    command.insert(command.end(), files.begin(), files.end());
    return command;
}

}  // namespace

commands::Process compute_diff(const Comparison& comparison, const std::vector<std::string>& files)
{
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::empty_input();
    spawn.out = commands::StreamSpec::pipe();
    return commands::Process(diff_command(comparison, files), std::move(spawn));
}

ChangedLines extract_lines(commands::Fd& diff_output)
{
    DiffParser parser;
    LineReader reader(diff_output.get());
    while (std::optional<std::string_view> line = reader.next_line()) {
        parser.feed(*line);
    }
    return parser.take();
}

ChangedLines compute_diff_and_extract_lines(const Comparison& comparison, const std::vector<std::string>& files)
{
    commands::Process diff = compute_diff(comparison, files);
    ChangedLines changed_lines = extract_lines(diff.output());
    diff.output().close();
    if (diff.wait() != 0) {
        commands::fatal_stop(2);
    }
    return changed_lines;
}

}  // namespace gvf::discovery
