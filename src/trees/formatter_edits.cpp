#include "trees/formatter_edits.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/text.hpp"
#include "trees/edits_parser.hpp"
#include "trees/record_reader.hpp"

namespace gvf::trees {

namespace {

// Every option that the user's configuration, attributes or environment could otherwise set is
// given: context and inter-hunk context, algorithm and heuristic, every file read as text (an
// attribute such as "-diff" would hide its edits), colour, external diff and text conversion,
// rename detection, relative names, prefixes and abbreviated ids.
commands::Command edits_diff_command(const std::string& old_tree, const std::string& new_tree)
{
    return commands::git_command({"diff-tree", "-r", "-p", "-U0", "--inter-hunk-context=0", "--diff-algorithm=myers",
                                  "--indent-heuristic", "--text", "--no-color", "--no-ext-diff", "--no-textconv",
                                  "--no-renames", "--no-relative", "--full-index", "--src-prefix=a/",
                                  "--dst-prefix=b/", "--diff-filter=M", old_tree, new_tree, "--"});
}

}  // namespace

void for_each_file_edits(const std::string& old_tree, const std::string& new_tree,
                         const std::function<void(const FileEdits&)>& visit)
{
    commands::Command command = edits_diff_command(old_tree, new_tree);
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::empty_input();
    spawn.out = commands::StreamSpec::pipe();
    commands::Process diff(command, std::move(spawn));
    FileEditsParser parser(visit);
    for_each_record(diff.output().get(), '\n', [&](std::string_view line) { parser.feed(line); });
    diff.output().close();
    if (int status = diff.wait(); status != 0) {
        commands::die(commands::command_ended(command, status));
    }
    parser.finish();
}

}  // namespace gvf::trees
