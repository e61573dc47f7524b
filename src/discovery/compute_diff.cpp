#include "discovery/compute_diff.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "discovery/diff_parser.hpp"
#include "discovery/line_reader.hpp"

namespace gvf::discovery {

namespace {

commands::Command diff_command(const Comparison& comparison, const std::vector<std::string>& files)
{
    // Renames and copies (of files the change also modifies) at Git's default similarity, so
    // that a moved file brings only its edited lines. Submodules are never formatted, so Git need
    // not look into their working trees; a path that became one still shows, with its mode.
    const char* diff = comparison.side == Side::commit ? "diff-tree" : "diff-index";
    commands::Command command =
        commands::git_command({diff, "-p", "-U0", "--no-color", "-M", "-C", "--ignore-submodules=all"});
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
