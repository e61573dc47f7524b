#include "outcome/pending_writes.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/output.hpp"
#include "commands/signals.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gvf::outcome {

namespace {

mode_t current_umask()
{
    static const mode_t mask = [] {
        mode_t old = umask(022);
        umask(old);
        return old;
    }();
    return mask;
}

constexpr std::string_view k_marker = ".varn-format-";
constexpr std::size_t k_random = 6;
constexpr std::size_t k_longest_name = 255;

[[noreturn]] void cannot_write(const std::string& name, int error)
{
    commands::die("no file was changed: cannot write " + commands::display_name(name) + ": " + std::strerror(error));
}

struct SplitPath {
    std::string directory;  // with its "/", or empty
    std::string base;
};

SplitPath split_path(const std::string& target)
{
    std::size_t slash = target.rfind('/');
    if (slash == std::string::npos) {
        return {"", target};
    }
    return {target.substr(0, slash + 1), target.substr(slash + 1)};
}

// The name of a temporary file for `base` without its random end: ".base.varn-format-", or for a
// name too long to take that, ".varn-format-".
std::string temporary_prefix(const std::string& base)
{
    if (1 + base.size() + k_marker.size() + k_random > k_longest_name) {
        return std::string(k_marker);
    }
    std::string prefix = ".";
    prefix += base;
    prefix += k_marker;
    return prefix;
}

// A run killed with SIGKILL leaves its temporary files; the next one, under the repository lock,
// removes those of the files it writes.
void remove_leftovers(const SplitPath& path, const std::string& prefix)
{
    if (prefix == k_marker) {
        return;  // no base of its own: it could be any file's
    }
    DIR* directory = opendir(path.directory.empty() ? "." : path.directory.c_str());
    if (directory == nullptr) {
        return;
    }
    while (dirent* entry = readdir(directory)) {
        std::string_view name = entry->d_name;
        if (name.size() == prefix.size() + k_random && name.substr(0, prefix.size()) == prefix) {
            unlink((path.directory + std::string(name)).c_str());
        }
    }
    closedir(directory);
}

}  // namespace

PendingWrites::~PendingWrites()
{
    for (const File& file : m_files) {
        if (!file.temporary.empty()) {
            forget(file);
        }
    }
}

void PendingWrites::forget(const File& file)
{
    unlink(file.temporary.c_str());
    commands::drop_interrupt_cleanup(file.temporary);
}

void PendingWrites::add(const std::string& name, bool executable, const std::function<void(const Writer&)>& produce)
{
    SplitPath split = split_path(name);
    std::string prefix = temporary_prefix(split.base);
    remove_leftovers(split, prefix);
    std::string path = split.directory + prefix + std::string(k_random, 'X');
    // Made and registered for removal with interrupts held back, so that no signal can come
    // between the two and leave the file behind.
    commands::block_interrupts();
    commands::Fd fd(mkstemp(path.data()));
    int error = errno;
    if (fd.valid()) {
        try {
            m_files.push_back(File{name, path});
            commands::add_interrupt_cleanup(path);
        } catch (...) {
            unlink(path.c_str());
            commands::unblock_interrupts();
            throw;
        }
    }
    commands::unblock_interrupts();
    if (!fd.valid()) {
        cannot_write(name, error);
    }
    if (fcntl(fd.get(), F_SETFD, FD_CLOEXEC) != 0 ||
        fchmod(fd.get(), (executable ? 0777 : 0666) & ~current_umask()) != 0) {
        cannot_write(name, errno);
    }
    produce([&](std::string_view piece) {
        while (!piece.empty()) {
            ssize_t written = ::write(fd.get(), piece.data(), piece.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                cannot_write(name, written < 0 ? errno : EIO);
            }
            piece.remove_prefix(static_cast<std::size_t>(written));
        }
    });
    if (::close(fd.release()) != 0) {
        cannot_write(name, errno);
    }
}

void PendingWrites::replace_all()
{
    for (File& file : m_files) {
        if (rename(file.temporary.c_str(), file.target.c_str()) != 0) {
            int error = errno;
            std::string replaced;
            for (const File& done : m_files) {
                if (&done == &file) {
                    break;
                }
                replaced += (replaced.empty() ? "" : ", ") + commands::display_name(done.target);
            }
            commands::die("cannot replace " + commands::display_name(file.target) + ": " + std::strerror(error),
                          replaced.empty() ? "no file was changed"
                                           : "these files were changed already: " + replaced);
        }
        commands::drop_interrupt_cleanup(file.temporary);
        file.temporary.clear();
    }
}

}  // namespace gvf::outcome
