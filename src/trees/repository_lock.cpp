#include "trees/repository_lock.hpp"

#include "commands/fatal.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>

namespace gvf::trees {

namespace {

commands::Fd g_locked_directory;

}  // namespace

void hold_repository_lock(const std::string& git_dir)
{
    if (g_locked_directory.valid()) {
        return;
    }
    commands::Fd directory(open(git_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid()) {
        commands::die("cannot open " + git_dir + ": " + std::strerror(errno));
    }
    while (flock(directory.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            commands::die("another git-varn-format is running in this repository");
        }
        if (errno != EINTR) {
            commands::die("cannot lock " + git_dir + ": " + std::strerror(errno));
        }
    }
    g_locked_directory = std::move(directory);
}

void release_repository_lock()
{
    g_locked_directory.close();
}

}  // namespace gvf::trees
