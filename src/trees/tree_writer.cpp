#include "trees/tree_writer.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "trees/temporary_index.hpp"

#include <exception>

namespace gvf::trees {

namespace {

// Calls `abandon` when its scope is left by a fatal stop.
class AbandonOnStop {
public:
    explicit AbandonOnStop(const std::function<void()>& abandon)
        : m_abandon(abandon), m_stops(std::uncaught_exceptions())
    {
    }
    ~AbandonOnStop()
    {
        if (m_abandon && std::uncaught_exceptions() > m_stops) {
            m_abandon();
        }
    }
    AbandonOnStop(const AbandonOnStop&) = delete;
    AbandonOnStop& operator=(const AbandonOnStop&) = delete;

private:
    const std::function<void()>& m_abandon;
    int m_stops;
};

}  // namespace

std::string create_tree(const RecordSource& next_record, const std::string& mode,
                        const std::function<void()>& abandon)
{
    return temporary_index_file(std::nullopt, [&] {
        commands::Command update = commands::git_command({"update-index", "--add", "-z", mode});
        commands::SpawnOptions spawn;
        spawn.in = commands::StreamSpec::pipe();
        commands::Process process(update, std::move(spawn));
        AbandonOnStop abandon_on_stop(abandon);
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
