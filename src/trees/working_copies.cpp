/*
 * Gets Git's ids for many files from one child and pairs each id with its position. A first pass
 * runs `lstat` on each name and spools the regular files' names to a temporary file, marking them
 * in `hashed`; a second walks `hashed` beside the child's output and calls `take` for each
 * position. The pairing rests on Git printing ids in the order of the names. All `see_status`
 * calls come before the first `take`.
 */
#include "trees/working_copies.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/process.hpp"
#include "commands/temporary_file.hpp"
#include "commands/text.hpp"
#include "trees/record_reader.hpp"

#include <string>
#include <sys/stat.h>
#include <vector>

namespace gvf::trees {

namespace {

constexpr std::size_t k_buffer_size = 1 << 16;

}  // namespace

void hash_working_copies(std::size_t count, const NameAt& name_at, HashOptions options, const TakeId& take,
                         const SeeStatus& see_status)
{
    commands::TemporaryFile names;
    std::vector<bool> hashed(count, false);
    std::size_t hashed_count = 0;
    std::string buffer;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name(name_at(i));
        struct stat status;
        bool found = lstat(name.c_str(), &status) == 0;
        if (see_status) {
            see_status(i, found ? &status : nullptr);
        }
        // `lstat` does not follow links, so a symbolic link counts as no regular file and gets no
        // id.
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

    // The first position not yet given to `take`. With only position 1 of three hashed, the first
    // skip reports 0, the id goes to 1, and the skip after it reports 2.
    std::size_t next = 0;
    auto skip_unhashed = [&] {
        for (; next < count && !hashed[next]; ++next) {
            take(next, std::nullopt);
        }
    };
    // Covers the positions before the first hashed file, or all of them when none was hashed,
    // which makes the return below complete.
    skip_unhashed();
    if (hashed_count == 0) {
        return;  // no regular file: nothing for Git to hash
    }
    commands::SpawnOptions spawn;
    // With the names in a file, the child can read them at its own pace while this process only
    // reads ids; neither waits on a full pipe of the other.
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
        // Guards the `take` below, which would otherwise be called with a position past the end.
        if (next == count) {
            commands::die(commands::describe_command(hash.command()) + " gave more ids than files");
        }
        take(next++, id);
        skip_unhashed();
    });
    hash.output().close();
    // Checked before the count, so a failure of Git is reported as such and not as a shortage of
    // ids.
    if (int status = hash.wait(); status != 0) {
        commands::die(commands::command_returned(hash.command(), status));
    }
    if (next != count) {
        commands::die(commands::describe_command(hash.command()) + " gave fewer ids than files");
    }
}

std::string changed_while_formatting(std::string_view name)
{
    return commands::display_name(name) + " changed while it was being formatted; run again";
}

}  // namespace gvf::trees
