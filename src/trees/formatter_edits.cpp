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
commands::Command edits_diff_command(const std::string& old_tree, const std::string& new_tree, std::string_view context)
{
    return commands::git_command({"diff-tree", "-r", "-p", context, "--inter-hunk-context=0", "--diff-algorithm=myers",
                                  "--indent-heuristic", "--text", "--no-color", "--no-ext-diff", "--no-textconv",
                                  "--no-renames", "--no-relative", "--full-index", "--src-prefix=a/",
                                  "--dst-prefix=b/", "--diff-filter=M", old_tree, new_tree, "--"});
}

void run_edits_diff(const commands::Command& command, FileEditsParser& parser)
{
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::empty_input();
    spawn.out = commands::StreamSpec::pipe();
    commands::Process diff(command, std::move(spawn));
    for_each_record(diff.output().get(), '\n', [&](std::string_view line) { parser.feed(line); });
    diff.output().close();
    if (int status = diff.wait(); status != 0) {
        commands::die(commands::command_ended(command, status));
    }
    parser.finish();
}

// Context this wide reaches both ends of any file Git can diff, and twice it still fits the
// integer Git keeps it in.
constexpr std::string_view k_whole_file_context = "-U1000000000";

}  // namespace

void for_each_file_edits(const std::string& old_tree, const std::string& new_tree,
                         const std::function<void(const FileEdits&)>& visit)
{
    FileEditsParser parser([&](const FileEdits& file, std::string_view) { visit(file); });
    run_edits_diff(edits_diff_command(old_tree, new_tree, "-U0"), parser);
}

void for_each_file_edits_with_content(const std::string& old_tree, const std::string& new_tree,
                                      const std::function<void(const FileEdits&, std::string_view)>& visit)
{
    FileEditsParser parser = FileEditsParser::with_content(visit);
    run_edits_diff(edits_diff_command(old_tree, new_tree, k_whole_file_context), parser);
}

}  // namespace gvf::trees
