/*
 * Keeps numbered files in a private directory and keeps the interrupt cleanup list in step with
 * what exists on disk. The constructor clears and makes the directory, `create` and `remove`
 * handle single files, and the destructor deletes the rest.
 */
#include "trees/scratch_directory.hpp"

#include "commands/fatal.hpp"
#include "commands/signals.hpp"
#include "trees/repository_lock.hpp"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gvf::trees {

const std::string_view k_scratch_basename = "varn-format-blobs";

namespace {

// Removes the directory and what is in it, and the need to remove any of it on an interrupt.
void remove_directory(const std::string& path)
{
    // Only one level is emptied, as the directory holds plain files. If it does not exist,
    // `opendir` and `rmdir` just fail and nothing happens.
    if (DIR* directory = opendir(path.c_str())) {
        while (dirent* entry = readdir(directory)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") {
                std::string file = path + "/" + name;
                unlink(file.c_str());
                commands::drop_interrupt_cleanup(file);
            }
        }
        closedir(directory);
    }
    rmdir(path.c_str());
    commands::drop_interrupt_cleanup(path);
}

}  // namespace

ScratchDirectory::ScratchDirectory(const std::string& git_dir) : m_path(git_dir + "/" + run_file_name(k_scratch_basename))
{
    // `mkdir` fails on an existing path, so leftovers must go first.
    remove_directory(m_path);
    if (mkdir(m_path.c_str(), 0700) != 0) {
        commands::die("cannot create " + m_path + ": " + std::strerror(errno));
    }
    commands::add_interrupt_cleanup(m_path);
}

ScratchDirectory::~ScratchDirectory()
{
    remove_directory(m_path);
}

std::string ScratchDirectory::file_path(std::size_t number) const
{
    return m_path + "/" + std::to_string(number);
}

commands::Fd ScratchDirectory::create(std::size_t number) const
{
    std::string path = file_path(number);
    // An interrupt removes the registered paths in order: the directory must come after its files.
    commands::HeldInterrupts held;
    // O_EXCL makes a number still in use an error instead of overwriting its file.
    commands::Fd file(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.valid()) {
        commands::die("cannot create " + path + ": " + std::strerror(errno));
    }
    commands::add_interrupt_cleanup(path);
    // Dropping and adding again moves the directory to the end of the list: files 1 and 2 come
    // before it, so `rmdir` finds it empty.
    commands::drop_interrupt_cleanup(m_path);
    commands::add_interrupt_cleanup(m_path);
    return file;
}

void ScratchDirectory::remove(std::size_t number) const
{
    std::string path = file_path(number);
    unlink(path.c_str());
    commands::drop_interrupt_cleanup(path);
}

}  // namespace gvf::trees
