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
#include <unordered_set>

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

// The names in `directory` that look like a temporary file of a run: ".BASE.varn-format-XXXXXX".
std::vector<std::string> temporary_names_in(const std::string& directory)
{
    std::vector<std::string> found;
    DIR* stream = opendir(directory.empty() ? "." : directory.c_str());
    if (stream == nullptr) {
        return found;
    }
    while (dirent* entry = readdir(stream)) {
        std::string_view name = entry->d_name;
        if (name.size() > k_marker.size() + k_random &&
            name.substr(name.size() - k_random - k_marker.size(), k_marker.size()) == k_marker) {
            found.emplace_back(name);
        }
    }
    closedir(stream);
    return found;
}

}  // namespace

// A run killed with SIGKILL leaves its temporary files; the next one, under the repository lock,
// removes those of the files it writes. Each directory is read once, before the run writes
// anything into it.
void PendingWrites::remove_leftovers(const std::string& directory, const std::string& prefix)
{
    if (prefix == k_marker) {
        return;  // no base of its own: it could be any file's
    }
    auto [seen, first_look] = m_leftovers.try_emplace(directory);
    if (first_look) {
        seen->second = temporary_names_in(directory);
    }
    for (const std::string& name : seen->second) {
        if (name.size() == prefix.size() + k_random && name.compare(0, prefix.size(), prefix) == 0) {
            unlink((directory + name).c_str());
        }
    }
}

PendingWrites::~PendingWrites()
{
    std::unordered_set<std::string_view> temporaries;
    for (const File& file : m_files) {
        if (!file.moved) {
            unlink(file.temporary.c_str());
        }
        temporaries.insert(file.temporary);
    }
    commands::drop_interrupt_cleanups(temporaries);
}

void PendingWrites::add(const std::string& name, bool executable, const std::function<void(const Writer&)>& produce)
{
    SplitPath split = split_path(name);
    std::string prefix = temporary_prefix(split.base);
    remove_leftovers(split.directory, prefix);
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
        // Still named for removal on an interrupt until the destructor: removing a name that
        // is gone does no harm, and one pass at the end spares a search for each file.
        file.moved = true;
    }
}

}  // namespace gvf::outcome
