#include "commands/name_journal.hpp"

#include "commands/fatal.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gvf::commands {

const std::string_view k_journal_basename = "varn-format-journal";

namespace {

// The journal's whole text; empty when there is none.
std::string read_journal(const std::string& path)
{
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid()) {
        return {};
    }
    return read_all(fd.get());
}

// Calls `take` with each whole name; whether the journal holds the mark.
template <typename Take>
bool for_each_name(std::string_view text, const Take& take)
{
    bool marked = false;
    while (!text.empty()) {
        std::size_t end = text.find('\0');
        if (end == std::string_view::npos) {
            break;  // cut off by a killed run: its file was never made
        }
        if (end > 0) {
            take(text.substr(0, end));
        } else {
            marked = true;
        }
        text.remove_prefix(end + 1);
    }
    return marked;
}

[[noreturn]] void cannot_write(const std::string& path, int error)
{
    die("cannot write " + path + ": " + std::strerror(error));
}

}  // namespace

NameJournal::NameJournal(std::string path, const Recognise& own_name, const DecideOnOldFiles& decide)
    : m_path(std::move(path))
{
    std::vector<std::string> leftovers;
    bool marked = for_each_name(read_journal(m_path), [&](std::string_view name) {
        std::string leftover(name);
        struct stat status;
        if (own_name(name) && lstat(leftover.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            leftovers.push_back(std::move(leftover));
        }
    });
    if (marked) {
        decide(leftovers);
    } else {
        for (const std::string& leftover : leftovers) {
            unlink(leftover.c_str());
        }
    }
    clear();
}

void NameJournal::open_for_appending()
{
    if (m_fd.valid()) {
        return;
    }
    m_fd = Fd(open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!m_fd.valid()) {
        cannot_write(m_path, errno);
    }
}

void NameJournal::record(std::string_view name)
{
    open_for_appending();
    std::string entry(name);
    entry += '\0';
    // One write, so that a killed run leaves whole names and at most one cut-off end.
    if (!write_all(m_fd.get(), entry)) {
        cannot_write(m_path, errno);
    }
}

void NameJournal::mark_swapping()
{
    record(std::string_view());
}

void NameJournal::clear() noexcept
{
    m_fd.close();
    unlink(m_path.c_str());
}

}  // namespace gvf::commands
