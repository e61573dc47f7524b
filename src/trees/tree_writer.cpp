/*
 * Feeds index records to a running Git child, then has the resulting index written as a tree. The
 * constructor starts the child, `add` sends it records, and `finish` waits for it before running
 * `write-tree`, since both commands use the scope's environment and the second needs the first
 * one's completed index. `create_tree` wraps these steps around a caller's feed.
 */
#include "trees/tree_writer.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "trees/temporary_index.hpp"

namespace gvf::trees {

namespace {

commands::Process start_update(const TemporaryIndexScope& scope, const std::string& mode)
{
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::pipe();
    spawn.env = &scope.environment();
    return commands::Process(commands::git_command({"update-index", "--add", "-z", mode}), std::move(spawn));
}

}  // namespace

TreeWriter::TreeWriter(const TemporaryIndexScope& scope, const std::string& mode)
    : m_scope(scope), m_update(start_update(scope, mode))
{
}

bool TreeWriter::add(std::string_view record)
{
    commands::Fd& input = m_update.input();
    // An earlier write failed and closed the input, so later records are refused without another
    // attempt.
    if (!input.valid()) {
        return false;
    }
    std::string terminated(record);
    terminated.push_back('\0');
    if (!commands::write_all(input.get(), terminated)) {
        input.close();
        return false;
    }
    return true;
}

std::string TreeWriter::finish()
{
    // The child reads records until its input ends; waiting with the pipe still open would hang.
    m_update.input().close();
    if (int status = m_update.wait(); status != 0) {
        commands::die(commands::command_ended(m_update.command(), status));
    }
    commands::RunOptions options;
    options.env = &m_scope.environment();
    return commands::run(commands::git_command({"write-tree"}), options);
}

std::string create_tree(const std::string& mode, const std::function<void(TreeWriter&)>& feed)
{
    return temporary_index_file(std::nullopt, [&](const TemporaryIndexScope& scope) {
        TreeWriter writer(scope, mode);
        feed(writer);
        return writer.finish();
    });
}

}  // namespace gvf::trees
