/*
 * Sorts results that arrive in any order by one border, `m_next`: a result at the border goes
 * straight to standard error, a later one is recorded as an offset and length in the spool file
 * plus its failure text. Each time the border moves, `show_due` follows it through the finished
 * positions behind it. If 1 finishes before 0, 1 is held, and completing 0 shows both and leaves
 * the border at 2.
 */
#include "trees/error_replay.hpp"

#include "commands/fatal.hpp"
#include "commands/output.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace gvf::trees {

namespace {

// Asks for the file's size, not its offset, so the answer does not depend on where earlier writes
// left the shared offset.
off_t size_of(const commands::TemporaryFile& file)
{
    commands::Fd copy = file.duplicate();
    struct stat status;
    if (fstat(copy.get(), &status) != 0) {
        commands::die(std::string("cannot read a temporary file: ") + std::strerror(errno));
    }
    return status.st_size;
}

}  // namespace

void ErrorReplay::complete(std::size_t position, const commands::TemporaryFile* errors, const std::string& failure)
{
    if (position == m_next) {
        if (errors != nullptr && size_of(*errors) > 0) {
            commands::begin_error_output();
            errors->copy_to(2);
        }
        // The output must go out first, since a failure ends the run here.
        if (!failure.empty()) {
            commands::die(failure);
        }
        // `m_done` stays unset for this position: `m_next` passes it and never comes back.
        ++m_next;
        show_due();
        return;
    }
    Held held;
    held.failure = failure;
    if (errors != nullptr && size_of(*errors) > 0) {
        held.offset = m_spool_end;
        held.length = spool(*errors);
    }
    if (held.length > 0 || !held.failure.empty()) {
        m_held.emplace(position, std::move(held));
    }
    m_done[position] = true;
}

void empty_error_file(const commands::TemporaryFile& errors)
{
    // Truncating alone would keep the old offset: after 40 bytes, the next output would start
    // behind 40 zero bytes.
    commands::Fd file = errors.duplicate();
    // The children wrote through copies that share the file's offset: it goes back to the start.
    if (ftruncate(file.get(), 0) != 0 || lseek(file.get(), 0, SEEK_SET) != 0) {
        commands::die(std::string("cannot empty a temporary file: ") + std::strerror(errno));
    }
}

off_t ErrorReplay::spool(const commands::TemporaryFile& errors)
{
    if (!m_spool) {
        m_spool.emplace();
        m_spool_fd = m_spool->duplicate();
    }
    // Appends at the recorded end and reads the length off the offset afterwards: from 100, a copy
    // of 40 bytes ends at 140 and gives length 40.
    if (lseek(m_spool_fd.get(), m_spool_end, SEEK_SET) < 0) {
        commands::die(std::string("cannot write a temporary file: ") + std::strerror(errno));
    }
    errors.copy_to(m_spool_fd.get());
    off_t end = lseek(m_spool_fd.get(), 0, SEEK_CUR);
    off_t length = end - m_spool_end;
    m_spool_end = end;
    return length;
}

void ErrorReplay::show(const Held& held)
{
    if (held.length > 0) {
        commands::begin_error_output();
        char buffer[65536];
        off_t offset = held.offset;
        off_t end = held.offset + held.length;
        while (offset < end) {
            std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(end - offset, sizeof buffer));
            // Reads by explicit offset, so the spool's write position stays put; a short read only
            // advances `offset` by what came.
            ssize_t got = pread(m_spool_fd.get(), buffer, wanted, offset);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            commands::write_all(2, std::string_view(buffer, static_cast<std::size_t>(got)));
            offset += got;
        }
    }
    if (!held.failure.empty()) {
        commands::die(held.failure);
    }
}

void ErrorReplay::show_due()
{
    while (m_next < m_done.size() && m_done[m_next]) {
        auto found = m_held.find(m_next);
        if (found != m_held.end()) {
            Held held = std::move(found->second);
            m_held.erase(found);
            show(held);
        }
        ++m_next;
    }
}

}  // namespace gvf::trees
