#include "discovery/compute_diff.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "discovery/diff_parser.hpp"
#include "discovery/line_reader.hpp"

namespace gvf::discovery {

namespace {

// The diff command with `words` after the command's name, and the base, the commit and the
// files after them.
commands::Command diff_command(const Comparison& comparison, std::initializer_list<std::string_view> words,
                               const std::vector<std::string>& files)
{
    commands::Command command =
        commands::git_command({comparison.side == Side::commit ? "diff-tree" : "diff-index"});
    command.insert(command.end(), words.begin(), words.end());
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

struct SelectedPaths {
    std::unordered_set<std::string> paths;
    bool has_new_file = false;
};

// The paths of the change that `files` select, without rename detection, so that a moved file
// is a new one here.
SelectedPaths select_paths(const Comparison& comparison, const std::vector<std::string>& files)
{
    commands::RunOptions only_gits_message;
    only_gits_message.name_command = false;
    std::string listing = commands::run(
        diff_command(comparison, {"-r", "--name-status", "-z", "--no-renames", "--ignore-submodules=all"}, files),
        only_gits_message);
    SelectedPaths selected;
    // "STATUS\0PATH\0" for each path.
    std::vector<std::string> words = commands::split_nul_names(listing);
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
        selected.has_new_file = selected.has_new_file || words[i] == "A";
        selected.paths.insert(std::move(words[i + 1]));
    }
    return selected;
}

ChangedLines read_diff(const Comparison& comparison, const std::vector<std::string>& files,
                       const std::unordered_set<std::string>* kept_paths)
{
    commands::Process diff = compute_diff(comparison, files);
    ChangedLines changed_lines = extract_lines(diff.output(), kept_paths);
    diff.output().close();
    if (diff.wait() != 0) {
        commands::fatal_stop(2);
    }
    return changed_lines;
}

}  // namespace

commands::Process compute_diff(const Comparison& comparison, const std::vector<std::string>& files)
{
    // Renames and copies (of files the change also modifies) at Git's default similarity, so
    // that a moved file brings only its edited lines. Submodules are never formatted, so Git need
    // not look into their working trees; a path that became one still shows, with its mode.
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::empty_input();
    spawn.out = commands::StreamSpec::pipe();
    return commands::Process(
        diff_command(comparison, {"-p", "-U0", "--full-index", "--no-color", "-M", "-C", "--ignore-submodules=all"}, files),
        std::move(spawn));
}

ChangedLines extract_lines(commands::Fd& diff_output, const std::unordered_set<std::string>* kept_paths)
{
    DiffParser parser(kept_paths);
    LineReader reader(diff_output.get());
    while (std::optional<std::string_view> line = reader.next_line()) {
        parser.feed(*line);
    }
    return parser.take();
}

ChangedLines compute_diff_and_extract_lines(const Comparison& comparison, const std::vector<std::string>& files)
{
    if (files.empty()) {
        return read_diff(comparison, files, nullptr);
    }
    SelectedPaths selected = select_paths(comparison, files);
    if (!selected.has_new_file) {
        return read_diff(comparison, files, nullptr);
    }
    return read_diff(comparison, {}, &selected.paths);
}

ChangedLines compute_diff_and_extract_lines(const Comparison& comparison,
                                            const std::unordered_set<std::string>& kept_paths)
{
    return read_diff(comparison, {}, &kept_paths);
}

}  // namespace gvf::discovery
