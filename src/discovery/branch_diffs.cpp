#include "discovery/branch_diffs.hpp"

#include "commands/argument_batches.hpp"
#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/temporary_file.hpp"
#include "discovery/diff_parser.hpp"
#include "discovery/line_reader.hpp"

#include <algorithm>
#include <optional>

namespace gvf::discovery {

namespace {

commands::Command diff_command(bool literal_paths)
{
    commands::Command command = commands::git_command({});
    if (literal_paths) {
        command.push_back("--literal-pathspecs");
    }
    for (const char* word : {"diff-tree", "-p", "-U0", "--full-index", "--no-color", "-M", "-C", "--ignore-submodules=all"}) {
        command.push_back(word);
    }
    return command;
}

void wait_for(commands::Process& diff)
{
    diff.output().close();
    if (diff.wait() != 0) {
        commands::fatal_stop(2);
    }
}

// The diff of the base and one tree, for the kept paths alone; nothing when they are too many
// for one command line.
std::optional<ChangedLines> restricted_diff(const std::string& base_tree, const BranchDiffRequest& request)
{
    commands::Command command = diff_command(true);
    command.insert(command.end(), {base_tree, request.tree, "--"});
    std::vector<std::string> paths(request.kept_paths->begin(), request.kept_paths->end());
    std::sort(paths.begin(), paths.end());
    command.insert(command.end(), paths.begin(), paths.end());
    if (commands::command_cost(command) > commands::argument_room()) {
        return std::nullopt;
    }
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::empty_input();
    spawn.out = commands::StreamSpec::pipe();
    commands::Process diff(std::move(command), std::move(spawn));
    DiffParser parser(request.kept_paths);
    LineReader reader(diff.output().get());
    while (std::optional<std::string_view> line = reader.next_line()) {
        parser.feed(*line);
    }
    wait_for(diff);
    return parser.take();
}

// The whole diffs of the base and the trees of `shared`, read for their kept paths.
void shared_diffs(const std::string& base_tree, const std::vector<BranchDiffRequest>& requests,
                  const std::vector<std::size_t>& shared, std::vector<ChangedLines>& diffs)
{
    commands::TemporaryFile pairs;
    for (std::size_t i : shared) {
        pairs.append(base_tree + " " + requests[i].tree + "\n");
    }
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::descriptor(pairs.rewound());
    spawn.out = commands::StreamSpec::pipe();
    commands::Command command = diff_command(false);
    command.insert(command.begin() + 2, "--stdin");
    commands::Process diff(std::move(command), std::move(spawn));
    // No diff line begins with a tree id and a space; every pair's line begins with the base's.
    const std::string pair_start = base_tree + " ";
    std::size_t next = 0;
    std::optional<DiffParser> parser;
    LineReader reader(diff.output().get());
    while (std::optional<std::string_view> line = reader.next_line()) {
        if (line->starts_with(pair_start) && next < shared.size()) {
            if (parser) {
                diffs[shared[next - 1]] = parser->take();
            }
            parser.emplace(requests[shared[next++]].kept_paths);
        } else if (parser) {
            parser->feed(*line);
        }
    }
    if (parser) {
        diffs[shared[next - 1]] = parser->take();
    }
    wait_for(diff);
    if (next != shared.size()) {
        commands::die("`git diff-tree --stdin` gave " + std::to_string(next) + " diffs for " +
                      std::to_string(shared.size()) + " trees");
    }
}

}  // namespace

std::vector<ChangedLines> compute_branch_diffs(const std::string& base_tree,
                                               const std::vector<BranchDiffRequest>& requests)
{
    std::vector<ChangedLines> diffs(requests.size());
    std::vector<std::size_t> shared;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (requests[i].kept_paths->empty()) {
            continue;
        }
        std::optional<ChangedLines> diff;
        if (!requests[i].new_paths) {
            diff = restricted_diff(base_tree, requests[i]);
        }
        if (diff) {
            diffs[i] = std::move(*diff);
        } else {
            shared.push_back(i);
        }
    }
    if (!shared.empty()) {
        shared_diffs(base_tree, requests, shared, diffs);
    }
    return diffs;
}

}  // namespace gvf::discovery
