#include "outcome/pending_writes.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/name_journal.hpp"
#include "commands/fd.hpp"
#include "commands/output.hpp"
#include "commands/portability.hpp"
#include "commands/signals.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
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

// Whether `path` ends in a name of the form the tool gives its temporary files: a leftover that
// the journal names is removed only when it still has that form.
bool has_temporary_form(std::string_view path)
{
    std::string_view base = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    return base.size() >= k_marker.size() + k_random_length && base.front() == '.' &&
           base.substr(base.size() - k_random_length - k_marker.size(), k_marker.size()) == k_marker;
}

// A random end for a temporary name, of letters and digits.
void fill_random(char* end)
{
    static constexpr std::string_view k_characters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, k_characters.size() - 1);
    for (std::size_t i = 0; i < k_random_length; ++i) {
        end[i] = k_characters[pick(generator)];
    }
}

}  // namespace

PendingWrites::PendingWrites(TargetAt target_at)
    : m_target_at(std::move(target_at)),
      m_journal(commands::git_dir() + "/" + std::string(commands::k_journal_basename), has_temporary_form)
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
    m_journal.clear();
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

// Stops the run, before anything is replaced, when `target` could not be replaced by a rename or
// when the rename would split its hard links. Nothing: the target may be replaced; true: it is
// written in place.
bool PendingWrites::check_replaceable(const std::string& target, const struct stat& status, bool in_place_if_linked)
{
    auto refuse = [&](std::string_view reason, std::string_view hint = "no file was changed") {
        commands::die("cannot replace " + commands::display_name(target) + ": " + std::string(reason), hint);
    };
    std::string directory(directory_of(target));
    directory = directory.empty() ? "." : directory;
    if (commands::is_mount_point(target.c_str(), directory.c_str())) {
        refuse("it is a mount point");
    }
    if (commands::flags_forbid_replacing(target.c_str())) {
        refuse("it is immutable or append-only");
    }
    struct stat parent {};
    if (geteuid() != 0 && stat(directory.c_str(), &parent) == 0 && (parent.st_mode & S_ISVTX) != 0 &&
        status.st_uid != geteuid() && parent.st_uid != geteuid()) {
        refuse("it is another user's, in a directory where only they may replace it");
    }
    if (status.st_nlink > 1 && !in_place_if_linked) {
        refuse("it has " + std::to_string(status.st_nlink) + " hard links, which a new file would split",
               "no file was changed; with --force such a file is written in place");
    }
    return status.st_nlink > 1;
}

void PendingWrites::add(std::size_t position, const NewFile& how, const std::function<void(const Writer&)>& produce)
{
    std::string_view name = m_target_at(position);
    std::string target(name);
    struct stat status {};
    bool exists = lstat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    bool in_place = exists && check_replaceable(target, status, how.in_place_if_linked);
    std::string path;
    temporary_prefix(name, [&](std::string_view part) { path += part; });
    std::size_t random_begin = path.size();
    path.append(k_random_length, 'X');
    // Named in the journal before it is made, and made and recorded for removal with interrupts
    // held back, so that neither a signal nor a kill can leave a file no later run would remove.
    commands::Fd fd;
    int error = 0;
    for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
        fill_random(path.data() + random_begin);
        commands::HeldInterrupts held;
        m_journal.record(path);
        fd = commands::Fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        error = errno;
        if (fd.valid()) {
            try {
                File file{position, {}, false, in_place};
                std::memcpy(file.random, path.data() + random_begin, k_random_length);
                m_files.push_back(file);
            } catch (...) {
                unlink(path.c_str());
                throw;
            }
        } else if (error != EEXIST) {
            break;
        }
    }
    if (!fd.valid()) {
        cannot_write(name, error);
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
    // The properties go last: writing clears setuid and setgid, and file capabilities.
    if (!in_place) {
        mode_t bits = permission_bits(exists ? &status.st_mode : nullptr, how.mode, current_umask());
        int mode_error = exists ? m_properties.give(fd.get(), target, status, bits)
                                : (fchmod(fd.get(), bits) == 0 ? 0 : errno);
        if (mode_error != 0) {
            cannot_write(name, mode_error);
        }
    }
    if (::close(fd.release()) != 0) {
        cannot_write(name, errno);
    }
}

// A target of several links keeps its inode: the new content is copied into it.
void PendingWrites::write_in_place(const File& file, const std::string& changed_already)
{
    std::string_view target = m_target_at(file.position);
    auto fail = [&](int error) {
        commands::die("cannot write " + commands::display_name(target) + " in place: " + std::strerror(error),
                      changed_already.empty() ? "no file was changed"
                                              : "these files were changed already: " + changed_already);
    };
    std::string path = temporary_path(file);
    commands::Fd from(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!from.valid()) {
        fail(errno);
    }
    commands::Fd to(open(std::string(target).c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    if (!to.valid()) {
        fail(errno);
    }
    char buffer[65536];
    while (std::size_t got = commands::read_some(from.get(), buffer, sizeof buffer)) {
        if (!commands::write_all(to.get(), std::string_view(buffer, got))) {
            fail(EPIPE);
        }
    }
    if (::close(to.release()) != 0) {
        fail(errno);
    }
}

void PendingWrites::replace_all()
{
    m_properties.report();
    std::string changed;
    auto add_changed = [&](const File& file) {
        changed += (changed.empty() ? "" : ", ") + commands::display_name(m_target_at(file.position));
    };
    for (File& file : m_files) {
        if (file.in_place) {
            continue;
        }
        std::string_view target = m_target_at(file.position);
        if (rename(temporary_path(file).c_str(), std::string(target).c_str()) != 0) {
            int error = errno;
            commands::die("cannot replace " + commands::display_name(target) + ": " + std::strerror(error),
                          changed.empty() ? "no file was changed" : "these files were changed already: " + changed);
        }
        // The caller holds interrupts back over the renames; were one to come between a rename
        // and this mark, the handler would only try to remove a name that is gone.
        file.moved = true;
        add_changed(file);
    }
    for (File& file : m_files) {
        if (file.in_place) {
            write_in_place(file, changed);
            add_changed(file);
        }
    }
}

}  // namespace gvf::outcome
