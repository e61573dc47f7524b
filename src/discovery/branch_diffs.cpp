/*
 * Sends the pairs of trees to one Git process and cuts its output back into one result per
 * request. Each expected pair line closes the section before it and opens a fresh DiffParser, so
 * the diffs must come back in the order sent. A request without kept paths is not sent and keeps
 * its empty result.
 */
#include "discovery/branch_diffs.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/temporary_file.hpp"
#include "discovery/diff_parser.hpp"
#include "discovery/line_reader.hpp"

#include <optional>

namespace gvf::discovery {

namespace {

// Whether `line` is the start of the pair line `pair` ("OLD NEW\n"): the reader may have cut a
// line that long after its first bytes. No diff line begins with a tree id and a space.
bool starts_pair(std::string_view line, std::string_view pair, std::size_t id_length)
{
    // The last byte is not compared, so a complete line matches without its newline. Requiring
    // more than `id_length` bytes makes the whole old id count: with 40-digit ids, a 41-byte line
    // is compared on 40 bytes.
    return line.size() > id_length && pair.starts_with(line.substr(0, line.size() - 1));
}

}  // namespace

std::vector<ChangedLines> compute_branch_diffs(const std::vector<BranchDiffRequest>& requests)
{
    std::vector<ChangedLines> diffs(requests.size());
    // Maps each pair sent to its request: if only requests 0 and 2 have kept paths, the second
    // diff goes to diffs[2].
    std::vector<std::size_t> asked;
    commands::TemporaryFile pairs;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (!requests[i].kept_paths->empty()) {
            asked.push_back(i);
            pairs.append(requests[i].old_tree + " " + requests[i].new_tree + "\n");
        }
    }
    if (asked.empty()) {
        return diffs;
    }
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::descriptor(pairs.rewound());
    spawn.out = commands::StreamSpec::pipe();
    commands::Process diff(commands::git_command({"diff-tree", "--stdin", "-p", "-U0", "--no-color", "-M", "-C",
                                                  "--ignore-submodules=all"}),
                           std::move(spawn));
    // Counts the pair lines seen, so the section being read belongs to asked[next - 1].
    std::size_t next = 0;
    std::string next_pair;
    auto expect = [&] {
        next_pair = next < asked.size() ? requests[asked[next]].old_tree + " " + requests[asked[next]].new_tree + "\n"
                                        : std::string();
    };
    expect();
    std::optional<DiffParser> parser;
    LineReader reader(diff.output().get());
    while (std::optional<std::string_view> line = reader.next_line()) {
        if (next < asked.size() && starts_pair(*line, next_pair, requests[asked[next]].old_tree.size())) {
            if (parser) {
                diffs[asked[next - 1]] = parser->take();
            }
            parser.emplace(requests[asked[next]].kept_paths);
            ++next;
            expect();
        } else if (parser) {
            parser->feed(*line);
        }
    }
    // No pair line follows the last section to close it.
    if (parser) {
        diffs[asked[next - 1]] = parser->take();
    }
    diff.output().close();
    // Checked before the count, so that a failed Git ends the run with status 2 and not with the
    // message below.
    if (diff.wait() != 0) {
        commands::fatal_stop(2);
    }
    if (next != asked.size()) {
        commands::die("`git diff-tree --stdin` gave " + std::to_string(next) + " diffs for " +
                      std::to_string(asked.size()) + " pairs of trees");
    }
    return diffs;
}

}  // namespace gvf::discovery
