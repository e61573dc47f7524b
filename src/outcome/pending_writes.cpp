#include "outcome/pending_writes.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "outcome/file_identity.hpp"
#include "outcome/leftover_files.hpp"
#include "outcome/replace_probes.hpp"

#include <algorithm>
#include <cerrno>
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

[[noreturn]] void cannot_write(std::string_view name, int error)
{
    commands::die("no file was changed: cannot write " + commands::display_name(name) + ": " + std::strerror(error));
}

}  // namespace

PendingWrites::PendingWrites(TargetAt target_at)
    : m_target_at(std::move(target_at)),
      m_journal(commands::git_dir() + "/" + std::string(commands::k_journal_basename), has_temporary_form,
                remove_files_held_elsewhere)
{
    commands::add_interrupt_cleanup(*this);
}

PendingWrites::~PendingWrites()
{
    // A run that ends before every file is done leaves none of them replaced.
    put_back();
    // Removed before the handler forgets them, so that a signal in between leaves none behind.
    // What cannot be removed stays in the journal, for the next run.
    std::vector<std::string> left;
    for (const File& file : m_files) {
        if (file.state == State::written) {
            std::string path = temporary_path(file);
            if (unlink(path.c_str()) != 0 && errno != ENOENT) {
                left.push_back(std::move(path));
            }
        }
    }
    m_journal.clear();
    try {
        for (const std::string& path : left) {
            m_journal.record(path);
        }
    } catch (...) {
        // A journal that cannot be written leaves the file to the user.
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
        if (file.state != State::written) {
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

void PendingWrites::add(std::size_t position, const NewFile& how, const std::function<void(const Writer&)>& produce)
{
    std::string_view name = m_target_at(position);
    std::string target(name);
    struct stat status {};
    bool found = lstat(target.c_str(), &status) == 0;
    bool exists = found && S_ISREG(status.st_mode);
    // A directory (or a device, a socket) in a file's place is nothing the run may replace: a
    // swap would hide it under the temporary name.
    if (found && !exists && !S_ISLNK(status.st_mode)) {
        commands::die("cannot replace " + commands::display_name(target) + ": it is not a file",
                      "no file was changed");
    }
    std::uint64_t identity = found ? file_identity(status) : current_identity(target.c_str());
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
        fill_random_end(path.data() + random_begin);
        commands::HeldInterrupts held;
        m_journal.record(path);
        fd = commands::Fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        error = errno;
        if (fd.valid()) {
            try {
                File file{static_cast<std::uint32_t>(position), {}, in_place, State::written};
                std::memcpy(file.random, path.data() + random_begin, k_random_length);
                m_files.push_back(file);
                m_identities.push_back(identity);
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

void PendingWrites::reserve(std::size_t count)
{
    m_files.reserve(count);
    m_identities.reserve(count);
}

bool PendingWrites::look_again(std::size_t position, std::uint64_t seen)
{
    auto found = std::lower_bound(m_files.begin(), m_files.end(), position,
                                  [](const File& file, std::size_t wanted) { return file.position < wanted; });
    return found != m_files.end() && found->position == position && identity(*found) == seen;
}

std::string PendingWrites::put_back() noexcept
{
    std::string changed;
    for (auto file = m_files.rbegin(); file != m_files.rend(); ++file) {
        std::optional<Swap> swap = file->state == State::kept_old       ? std::optional(Swap::kept_old)
                                   : file->state == State::into_missing ? std::optional(Swap::into_missing)
                                   : file->state == State::over_old     ? std::optional(Swap::over_old)
                                                                        : std::nullopt;
        if (!swap && file->state != State::in_place) {
            continue;
        }
        std::string_view target = m_target_at(file->position);
        try {
            if (swap && swap_back(temporary_path(*file), std::string(target), *swap)) {
                file->state = State::written;
                continue;
            }
            // Where the old file is still under the temporary name, it stays there for the user;
            // a file written in place has only a copy of its new content there.
            file->state = !swap ? State::written : *swap == Swap::kept_old ? State::kept : State::done;
            std::string name = commands::display_name(target);
            if (file->state == State::kept) {
                name += " (its old content is in " + commands::display_name(temporary_path(*file)) + ")";
            }
            changed = changed.empty() ? name : name + ", " + changed;
        } catch (...) {
            file->state = State::kept;
        }
        m_left_changed = true;
    }
    return changed;
}

bool PendingWrites::put_everything_back() noexcept
{
    put_back();
    return !m_left_changed;
}

void PendingWrites::stop(const std::string& message, bool hint_when_unchanged)
{
    std::string changed = put_back();
    if (!changed.empty()) {
        if (!m_undoable) {
            commands::die(message, "these files were changed already: " + changed);
        }
        commands::write_error_line("error: " + message);
        commands::write_hint("these files were changed already: " + changed);
        commands::write_hint("git varn-format --undo puts them back");
        commands::fatal_stop(2);
    }
    if (hint_when_unchanged) {
        commands::die(message, "no file was changed");
    }
    commands::die(message);
}

void PendingWrites::check_identity(const File& file)
{
    std::string target(m_target_at(file.position));
    if (current_identity(target.c_str()) != identity(file)) {
        stop(commands::display_name(target) + " changed while it was being formatted; run again", false);
    }
}

void PendingWrites::replace(File& file)
{
    check_identity(file);
    std::string target(m_target_at(file.position));
    std::optional<Swap> swap = swap_in(temporary_path(file), target, identity(file) == k_missing);
    if (!swap) {
        stop("cannot replace " + commands::display_name(target) + ": " + std::strerror(errno), true);
    }
    file.state = *swap == Swap::kept_old ? State::kept_old : *swap == Swap::into_missing ? State::into_missing
                                                                                       : State::over_old;
}

// A target of several links keeps its inode: the new content is copied into it.
void PendingWrites::write_in_place(File& file)
{
    check_identity(file);
    std::string target(m_target_at(file.position));
    auto fail = [&](int error) {
        stop("cannot write " + commands::display_name(target) + " in place: " + std::strerror(error), true);
    };
    std::string path = temporary_path(file);
    commands::Fd from(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!from.valid()) {
        fail(errno);
    }
    commands::Fd to(open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!to.valid()) {
        fail(errno);
    }
    // From here on the target is no longer its old content.
    file.state = State::in_place;
    if (ftruncate(to.get(), 0) != 0) {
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

void PendingWrites::replace_all(bool undoable)
{
    m_undoable = undoable;
    m_properties.report();
    // From the first swap on, a file under a temporary name may be an old one.
    m_journal.mark_swapping();
    for (File& file : m_files) {
        if (!file.in_place) {
            replace(file);
        }
    }
    for (File& file : m_files) {
        if (file.in_place) {
            write_in_place(file);
        }
    }
    // Every file is done: the old files kept for putting back go, and so do the copies of the
    // content written in place.
    m_left_changed = true;
    for (File& file : m_files) {
        if (file.state == State::kept_old || file.state == State::in_place) {
            unlink(temporary_path(file).c_str());
        }
        file.state = State::done;
    }
}

}  // namespace gvf::outcome
