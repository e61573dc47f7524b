#include "trees/scratch_directory.hpp"

#include "commands/fatal.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace gvf::trees {

namespace {

// The file names go to Git one a line, so a directory whose name holds a newline (or begins
// with the quote that starts a quoted name) is not used.
std::string temporary_root()
{
    const char* directory = std::getenv("TMPDIR");
    std::string root = directory != nullptr && *directory != '\0' ? directory : "/tmp";
    if (root.find('\n') != std::string::npos || root.front() == '"') {
        root = "/tmp";
    }
    return root;
}

}  // namespace

ScratchDirectory::ScratchDirectory()
{
    std::string pattern = temporary_root() + "/git-varn-format-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        commands::die("cannot create a temporary directory in " + pattern + ": " + std::strerror(errno));
    }
    m_path = pattern;
}

ScratchDirectory::~ScratchDirectory()
{
    if (DIR* directory = opendir(m_path.c_str())) {
        while (dirent* entry = readdir(directory)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                unlink((m_path + "/" + name).c_str());
            }
        }
        closedir(directory);
    }
    rmdir(m_path.c_str());
}

std::string ScratchDirectory::file_path(std::size_t number) const
{
    return m_path + "/" + std::to_string(number);
}

commands::Fd ScratchDirectory::create(std::size_t number) const
{
    std::string path = file_path(number);
    commands::Fd file(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.valid()) {
        commands::die("cannot create " + path + ": " + std::strerror(errno));
    }
    return file;
}

void ScratchDirectory::remove(std::size_t number) const
{
    unlink(file_path(number).c_str());
}

}  // namespace gvf::trees
