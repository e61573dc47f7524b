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
constexpr std::size_t k_random_length = PendingWrites::k_random_length;
constexpr std::size_t k_longest_name = 255;

[[noreturn]] void cannot_write(std::string_view name, int error)
{
    commands::die("no file was changed: cannot write " + commands::display_name(name) + ": " + std::strerror(error));
}

// The parts of the name of a temporary file for `target` without its random end: the target's
// directory (with its "/", or empty), then ".BASE.varn-format-", or for a base too long to take
// that, ".varn-format-" alone. `append` is called with each part in turn.
template <typename Append>
void temporary_prefix(std::string_view target, const Append& append)
{
    std::size_t slash = target.rfind('/');
    std::string_view directory = slash == std::string_view::npos ? std::string_view() : target.substr(0, slash + 1);
    std::string_view base = target.substr(directory.size());
    append(directory);
    if (1 + base.size() + k_marker.size() + k_random_length <= k_longest_name) {
        append(".");
        append(base);
    }
    append(k_marker);
}

std::string_view directory_of(std::string_view target)
{
    std::size_t slash = target.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : target.substr(0, slash + 1);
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
        if (name.size() > k_marker.size() + k_random_length &&
            name.substr(name.size() - k_random_length - k_marker.size(), k_marker.size()) == k_marker) {
            found.emplace_back(name);
        }
    }
    closedir(stream);
    return found;
}

}  // namespace

PendingWrites::PendingWrites(TargetAt target_at) : m_target_at(std::move(target_at))
{
    commands::add_interrupt_cleanup(*this);
}

PendingWrites::~PendingWrites()
{
    // Removed before the handler forgets them, so that a signal in between leaves none behind.
    for (const File& file : m_files) {
        if (!file.moved) {
            unlink(temporary_path(file).c_str());
        }
    }
    commands::drop_interrupt_cleanup(*this);
}

std::string PendingWrites::temporary_path(const File& file) const
{
    std::string path;
    temporary_prefix(m_target_at(file.position), [&](std::string_view part) { path += part; });
    path.append(file.random, k_random_length);
    return path;
}

void PendingWrites::remove_after_signal() const noexcept
{
    char path[4096];
    for (const File& file : m_files) {
        if (file.moved) {
            continue;
        }
        std::size_t used = 0;
        bool fits = true;
        auto append = [&](std::string_view part) {
            if (part.empty()) {
                return;  // an empty view may have no storage at all
            }
            if (used + part.size() >= sizeof path) {
                fits = false;
                return;
            }
            std::memcpy(path + used, part.data(), part.size());
            used += part.size();
        };
        temporary_prefix(m_target_at(file.position), append);
        append(std::string_view(file.random, k_random_length));
        if (fits) {
            path[used] = '\0';
            ::unlink(path);
        }
    }
}

// A run killed with SIGKILL leaves its temporary files; the next one, under the repository lock,
// removes those of the files it writes. Each directory is read once, before the run writes
// anything into it.
void PendingWrites::remove_leftovers(std::string_view target)
{
    std::string prefix;
    temporary_prefix(target, [&](std::string_view part) { prefix += part; });
    std::string directory(directory_of(target));
    if (prefix.size() == directory.size() + k_marker.size()) {
        return;  // no base of its own: it could be any file's
    }
    auto [seen, first_look] = m_leftovers.try_emplace(directory);
    if (first_look) {
        seen->second = temporary_names_in(directory);
    }
    std::string_view own = std::string_view(prefix).substr(directory.size());
    for (const std::string& name : seen->second) {
        if (name.size() == own.size() + k_random_length && name.compare(0, own.size(), own) == 0) {
            unlink((directory + name).c_str());
        }
    }
}

void PendingWrites::add(std::size_t position, bool executable, const std::function<void(const Writer&)>& produce)
{
    std::string_view name = m_target_at(position);
    remove_leftovers(name);
    std::string path;
    temporary_prefix(name, [&](std::string_view part) { path += part; });
    std::size_t random_begin = path.size();
    path.append(k_random_length, 'X');
    // Made and recorded for removal with interrupts held back, so that no signal can come
    // between the two and leave the file behind.
    commands::block_interrupts();
    commands::Fd fd(mkstemp(path.data()));
    int error = errno;
    if (fd.valid()) {
        try {
            File file{position, {}, false};
            std::memcpy(file.random, path.data() + random_begin, k_random_length);
            m_files.push_back(file);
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
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        File& file = m_files[i];
        std::string_view target = m_target_at(file.position);
        if (rename(temporary_path(file).c_str(), std::string(target).c_str()) != 0) {
            int error = errno;
            std::string replaced;
            for (std::size_t done = 0; done < i; ++done) {
                replaced += (replaced.empty() ? "" : ", ") + commands::display_name(m_target_at(m_files[done].position));
            }
            commands::die("cannot replace " + commands::display_name(target) + ": " + std::strerror(error),
                          replaced.empty() ? "no file was changed"
                                           : "these files were changed already: " + replaced);
        }
        // The caller holds interrupts back over the renames; were one to come between a rename
        // and this mark, the handler would only try to remove a name that is gone.
        file.moved = true;
    }
}

}  // namespace gvf::outcome
