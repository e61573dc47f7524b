#include "discovery/branch_diffs.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/temporary_file.hpp"
#include "discovery/diff_parser.hpp"
#include "discovery/line_reader.hpp"

#include <optional>

namespace gvf::discovery {

std::vector<ChangedLines> compute_branch_diffs(const std::string& base_tree, const std::vector<std::string>& trees,
                                               const std::vector<std::unordered_set<std::string>>& kept_paths)
{
    std::vector<ChangedLines> diffs;
    if (trees.empty()) {
        return diffs;
    }
    commands::TemporaryFile pairs;
    for (const std::string& tree : trees) {
        pairs.append(base_tree + " " + tree + "\n");
    }
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::descriptor(pairs.rewound());
    spawn.out = commands::StreamSpec::pipe();
    commands::Process diff(commands::git_command({"diff-tree", "--stdin", "-p", "-U0", "--no-color", "-M", "-C",
                                                  "--ignore-submodules=all"}),
                           std::move(spawn));
    // No diff line begins with a tree id and a space; every pair's line begins with the base's.
    const std::string pair_start = base_tree + " ";
    std::optional<DiffParser> parser;
    LineReader reader(diff.output().get());
    while (std::optional<std::string_view> line = reader.next_line()) {
        if (line->starts_with(pair_start) && diffs.size() + (parser ? 1 : 0) < trees.size()) {
            if (parser) {
                diffs.push_back(parser->take());
            }
            parser.emplace(&kept_paths[diffs.size()]);
        } else if (parser) {
            parser->feed(*line);
        }
    }
    if (parser) {
        diffs.push_back(parser->take());
    }
    diff.output().close();
    if (diff.wait() != 0) {
        commands::fatal_stop(2);
    }
    if (diffs.size() != trees.size()) {
        commands::die("`git diff-tree --stdin` gave " + std::to_string(diffs.size()) + " diffs for " +
                      std::to_string(trees.size()) + " trees");
    }
    return diffs;
}

}  // namespace gvf::discovery
