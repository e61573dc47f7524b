#include "trees/repository_lock.hpp"

#include "commands/fatal.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>

namespace gvf::trees {

RepositoryLock::RepositoryLock(const std::string& git_dir)
    : m_directory(open(git_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (!m_directory.valid()) {
        commands::die("cannot open " + git_dir + ": " + std::strerror(errno));
    }
    while (flock(m_directory.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            commands::die("another git-varn-format is running in this repository");
        }
        if (errno != EINTR) {
            commands::die("cannot lock " + git_dir + ": " + std::strerror(errno));
        }
    }
}

}  // namespace gvf::trees
