#include "outcome/working_files.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/temporary_file.hpp"
#include "commands/text.hpp"
#include "discovery/index_state.hpp"
#include "outcome/file_identity.hpp"
#include "trees/record_reader.hpp"

#include <sys/stat.h>

namespace gvf::outcome {

namespace {

constexpr std::size_t k_buffer_size = 1 << 16;

}  // namespace

void hash_working_files(std::size_t count, const NameAt& name_at, const TakeId& take,
                        const SeeIdentity& see_identity, HashOptions options)
{
    commands::TemporaryFile names;
    std::vector<bool> hashed(count, false);
    std::size_t hashed_count = 0;
    std::string buffer;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name(name_at(i));
        struct stat status;
        bool found = lstat(name.c_str(), &status) == 0;
        if (see_identity) {
            see_identity(i, found ? file_identity(status) : current_identity(name.c_str()));
        }
        if (!found || !S_ISREG(status.st_mode)) {
            continue;
        }
        // Git reads one name a line and unquotes a line that begins with a double quote, so a name
        // holding a newline (or beginning with a quote) goes quoted.
        buffer += commands::quote_path(name, false);
        buffer += '\n';
        hashed[i] = true;
        ++hashed_count;
        if (buffer.size() >= k_buffer_size) {
            names.append(buffer);
            buffer.clear();
        }
    }
    names.append(buffer);
    buffer = std::string();

    std::size_t next = 0;
    auto skip_unhashed = [&] {
        for (; next < count && !hashed[next]; ++next) {
            take(next, std::nullopt);
        }
    };
    skip_unhashed();
    if (hashed_count == 0) {
        return;  // no regular file: nothing for Git to hash
    }
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::descriptor(names.rewound());
    spawn.out = commands::StreamSpec::pipe();
    commands::Command command = commands::git_command({"hash-object"});
    if (options.write) {
        command.emplace_back("-w");
    }
    if (options.raw) {
        command.emplace_back("--no-filters");
    }
    command.emplace_back("--stdin-paths");
    commands::Process hash(std::move(command), std::move(spawn));
    trees::for_each_record(hash.output().get(), '\n', [&](std::string_view id) {
        if (next == count) {
            commands::die(commands::describe_command(hash.command()) + " gave more ids than files");
        }
        take(next++, id);
        skip_unhashed();
    });
    hash.output().close();
    if (int status = hash.wait(); status != 0) {
        commands::die(commands::command_returned(hash.command(), status));
    }
    if (next != count) {
        commands::die(commands::describe_command(hash.command()) + " gave fewer ids than files");
    }
}

std::unordered_set<std::string> outside_sparse_checkout(std::size_t count, const NameAt& name_at)
{
    std::unordered_set<std::string_view> wanted;
    wanted.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        wanted.insert(name_at(i));
    }
    discovery::IndexStates states =
        discovery::IndexStates::read([&](const std::string& name) { return wanted.count(name) != 0; });
    std::unordered_set<std::string> outside;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name(name_at(i));
        if (states.is_skip_worktree(name)) {
            outside.insert(std::move(name));
        }
    }
    return outside;
}

}  // namespace gvf::outcome
