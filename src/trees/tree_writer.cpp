#include "trees/tree_writer.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "trees/temporary_index.hpp"

namespace gvf::trees {

std::string create_tree(const RecordSource& next_record, const std::string& mode)
{
    return temporary_index_file(std::nullopt, [&] {
        commands::Command update = commands::git_command({"update-index", "--add", "-z", mode});
        commands::SpawnOptions spawn;
        spawn.in = commands::StreamSpec::pipe();
        commands::Process process(update, std::move(spawn));
        while (std::optional<std::string> record = next_record()) {
            record->push_back('\0');
            if (!commands::write_all(process.input().get(), *record)) {
                break;  // the update process has gone; its status tells why
            }
        }
        process.input().close();
        if (process.wait() != 0) {
            commands::die("`" + commands::join_words(update) + "` failed");
        }
        return commands::run(commands::git_command({"write-tree"}));
    });
}

std::string create_tree_from_workdir(const std::vector<std::string>& filenames)
{
    std::size_t next = 0;
    return create_tree(
        [&]() -> std::optional<std::string> {
            if (next == filenames.size()) {
                return std::nullopt;
            }
            return filenames[next++];
        },
        "--stdin");
}

std::string create_tree_from_index(const std::vector<std::string>& filenames, const StagedEntries& staged)
{
    std::size_t next = 0;
    return create_tree(
        [&]() -> std::optional<std::string> {
            if (next == filenames.size()) {
                return std::nullopt;
            }
            return std::string(staged.record_of(filenames[next++]));
        },
        "--index-info");
}

}  // namespace gvf::trees
