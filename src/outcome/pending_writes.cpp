#include "outcome/pending_writes.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/signals.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

[[noreturn]] void cannot_write(const std::string& name, int error)
{
    commands::die("no file was changed: cannot write " + name + ": " + std::strerror(error));
}

// "dir/.name.varn-format-XXXXXX" beside "dir/name".
std::string temporary_pattern(const std::string& target)
{
    std::size_t slash = target.rfind('/');
    std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = directory;
    pattern += '.';
    pattern += base;
    pattern += ".varn-format-XXXXXX";
    return pattern;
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
    std::string path = temporary_pattern(name);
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
            commands::die("cannot replace " + file.target + ": " + std::strerror(errno));
        }
        commands::drop_interrupt_cleanup(file.temporary);
        file.temporary.clear();
    }
}

}  // namespace gvf::outcome
