/*
 * Streams a content into one `git hash-object` process, started by the constructor, fed by each
 * `write` and concluded by a single `finish`, after which no more pieces can be given.
 */
#include "outcome/stored_content.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/git.hpp"
#include "commands/text.hpp"

namespace gvf::outcome {

namespace {

commands::Process start_hash(std::optional<std::string_view> path)
{
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::pipe();
    spawn.out = commands::StreamSpec::pipe();
    // `--path` only chooses which conversion applies; the bytes still come from standard input.
    commands::Command command = path ? commands::git_command({"hash-object", "-w", "--path=" + std::string(*path), "--stdin"})
                                     : commands::git_command({"hash-object", "-w", "--no-filters", "--stdin"});
    return commands::Process(std::move(command), std::move(spawn));
}

}  // namespace

StoredContent::StoredContent(std::optional<std::string_view> path) : m_hash(start_hash(path)) {}

void StoredContent::write(std::string_view piece)
{
    if (!commands::write_all(m_hash.input().get(), piece)) {
        commands::die(commands::command_failed(m_hash.command()));
    }
}

std::string StoredContent::finish()
{
    // Git prints the id only once its input ends, so the pipe is closed before the read, which
    // would otherwise wait forever.
    m_hash.input().close();
    std::string id = commands::read_all(m_hash.output().get());
    m_hash.output().close();
    if (m_hash.wait() != 0) {
        commands::die(commands::command_failed(m_hash.command()));
    }
    return std::string(commands::trim_line_ends(id));
}

}  // namespace gvf::outcome
