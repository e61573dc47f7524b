#include "outcome/changed_files.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "trees/record_reader.hpp"

#include <iterator>

namespace gvf::outcome {

std::vector<ChangedFile> parse_raw_diff(std::string_view listing)
{
    std::vector<std::string_view> pieces = commands::split_text(listing, '\0');
    std::vector<ChangedFile> files;
    for (std::size_t i = 0; i + 1 < pieces.size(); i += 2) {
        std::string_view record = pieces[i];
        std::vector<std::string_view> fields = commands::split_text(record, ' ');
        if (record.empty() || record.front() != ':' || fields.size() < 5) {
            commands::die("unexpected output of `git diff-tree`: " + std::string(record));
        }
        files.push_back(ChangedFile{std::string(pieces[i + 1]), std::string(fields[2]), std::string(fields[3]),
                                    std::string(fields[1])});
    }
    return files;
}

std::vector<ChangedFile> read_changed_files(const std::string& old_tree, const std::string& new_tree)
{
    // Read as it streams: the listing of a large change is never held whole.
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::empty_input();
    spawn.out = commands::StreamSpec::pipe();
    commands::Process diff(commands::git_command({"diff-tree", "--diff-filter=M", "-r", "-z", old_tree, new_tree}),
                           std::move(spawn));
    std::vector<ChangedFile> files;
    std::string record;
    trees::for_each_record(diff.output().get(), '\0', [&](std::string_view piece) {
        if (record.empty()) {
            record = piece;
            return;
        }
        std::vector<ChangedFile> one = parse_raw_diff(record + '\0' + std::string(piece) + '\0');
        files.insert(files.end(), std::make_move_iterator(one.begin()), std::make_move_iterator(one.end()));
        record.clear();
    });
    diff.output().close();
    if (int status = diff.wait(); status != 0) {
        commands::die(commands::command_returned(diff.command(), status));
    }
    files.shrink_to_fit();
    return files;
}

}  // namespace gvf::outcome
