#include "trees/repository_lock.hpp"

#include "commands/fatal.hpp"
#include "commands/watchdog.hpp"
#include "commands/output.hpp"
#include "trees/scratch_directory.hpp"
#include "trees/temporary_index.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace gvf::trees {

namespace {

// What a sharing run adds to its names; every such name starts with the tool's prefix.
constexpr std::string_view k_tool_prefix = "varn-format-";
constexpr std::string_view k_shared_marker = ".shared-";

std::string& run_suffix()
{
    static std::string suffix;  // empty while the run holds the repository alone
    return suffix;
}

std::string unique_suffix()
{
    std::random_device random;
    char bits[9];
    std::snprintf(bits, sizeof bits, "%08x", random());
    return std::string(k_shared_marker) + std::to_string(getpid()) + "-" + bits;
}

void remove_tree(const std::string& path)
{
    if (DIR* directory = opendir(path.c_str())) {
        while (dirent* entry = readdir(directory)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                unlink((path + "/" + name).c_str());
            }
        }
        closedir(directory);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// Whether `name` is the temporary index (or its lock) or the scratch directory of a run.
bool is_run_file(std::string_view name)
{
    if (name.find(k_shared_marker) != std::string_view::npos) {
        return name.starts_with(k_tool_prefix);
    }
    std::string index(k_temp_index_basename);
    return name == index || name == index + ".lock" || name == k_scratch_basename;
}

// Only called with the lock held alone: no other run is alive to own any of these names. (A run
// makes them only when it needs them, so a killed run's may wait here for the next run that
// holds the lock alone.)
void remove_leftovers_of_killed_runs(const std::string& git_dir)
{
    DIR* directory = opendir(git_dir.c_str());
    if (directory == nullptr) {
        return;
    }
    std::vector<std::string> leftovers;
    while (dirent* entry = readdir(directory)) {
        if (is_run_file(entry->d_name)) {
            leftovers.emplace_back(entry->d_name);
        }
    }
    closedir(directory);
    for (const std::string& name : leftovers) {
        remove_tree(git_dir + "/" + name);
    }
}

// False with `errno` set when the lock is not taken.
bool try_lock(int fd, int operation)
{
    int result = 0;
    do {
        result = flock(fd, operation | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

[[noreturn]] void lock_failed(const std::string& git_dir)
{
    commands::die("cannot lock " + git_dir + ": " + std::strerror(errno));
}

}  // namespace

RepositoryLock::RepositoryLock(const std::string& git_dir, LockKind kind, bool quiet)
    : m_directory(open(git_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (!m_directory.valid()) {
        commands::die("cannot open " + git_dir + ": " + std::strerror(errno));
    }
    if (kind == LockKind::exclusive) {
        if (!try_lock(m_directory.get(), LOCK_EX)) {
            if (errno == EWOULDBLOCK) {
                commands::die("another git-varn-format is running in this repository");
            }
            lock_failed(git_dir);
        }
        remove_leftovers_of_killed_runs(git_dir);
        commands::watch_lock_directory(git_dir, false);
        return;
    }
    if (!try_lock(m_directory.get(), LOCK_SH)) {
        if (errno != EWOULDBLOCK) {
            lock_failed(git_dir);
        }
        if (!quiet) {
            commands::write_error_line("waiting for another git-varn-format in this repository to end");
        }
        while (flock(m_directory.get(), LOCK_SH) != 0) {
            if (errno != EINTR) {
                lock_failed(git_dir);
            }
        }
    }
    if (run_suffix().empty()) {
        run_suffix() = unique_suffix();
    }
    commands::watch_lock_directory(git_dir, true);
}

std::string run_file_name(std::string_view basename)
{
    return std::string(basename) + run_suffix();
}

}  // namespace gvf::trees
