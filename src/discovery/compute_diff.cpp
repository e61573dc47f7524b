#include "discovery/compute_diff.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "discovery/diff_parser.hpp"
#include "discovery/line_reader.hpp"

namespace gvf::discovery {

commands::Command diff_command(const std::vector<std::string>& commits, const std::vector<std::string>& files,
                               bool staged, bool diff_common_commit)
{
    commands::Command command;
    if (commits.size() == 2) {
        command = commands::git_command({"diff-tree", "-p", "-U0", "--no-color"});
        if (diff_common_commit) {
            command.push_back("--merge-base");
        }
    } else {
        command = commands::git_command({"diff-index", "-p", "-U0", "--no-color"});
        if (staged) {
            command.push_back("--cached");
        }
    }
    command.insert(command.end(), commits.begin(), commits.end());
    command.push_back("--");
    command.insert(command.end(), files.begin(), files.end());
    return command;
}

commands::Process compute_diff(const std::vector<std::string>& commits, const std::vector<std::string>& files,
                               bool staged, bool diff_common_commit)
{
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::empty_input();
    spawn.out = commands::StreamSpec::pipe();
    return commands::Process(diff_command(commits, files, staged, diff_common_commit), std::move(spawn));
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

ChangedLines compute_diff_and_extract_lines(const std::vector<std::string>& commits,
                                            const std::vector<std::string>& files, bool staged,
                                            bool diff_common_commit)
{
    commands::Process diff = compute_diff(commits, files, staged, diff_common_commit);
    ChangedLines changed_lines = extract_lines(diff.output());
    diff.output().close();
    if (diff.wait() != 0) {
        commands::fatal_stop(2);
    }
    return changed_lines;
}

}  // namespace gvf::discovery
