#pragma once
// Showing the files' error output and failures in file order, whatever order they finish in.
//
// Files finish in any order when several are formatted at once, but what a run prints, and the
// failure that stops it, must be those of a run that formats one file after the other: every
// file's error output in file order, and the first failing file's failure after the output of
// the files before it. `complete` takes a finished file's captured error output (or none) and
// its failure (or none). What is due, the output of every finished file up to the first that
// has not finished, is shown at once; a due failure ends the run. What finished early waits:
// its output copied into one spool file, its failure kept, only for files that have either.

#include "commands/fd.hpp"
#include "commands/temporary_file.hpp"

#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace gvf::trees {

class ErrorReplay {
public:
    explicit ErrorReplay(std::size_t count) : m_done(count, false) {}

    void complete(std::size_t position, const commands::TemporaryFile* errors, const std::string& failure);

    // The number of files, counted from the first, that are done and shown.
    std::size_t shown() const { return m_next; }

private:
    struct Held {
        off_t offset = 0;
        off_t length = 0;
        std::string failure;
    };

    void show_due();
    void show(const Held& held);
    off_t spool(const commands::TemporaryFile& errors);

    std::vector<bool> m_done;
    std::size_t m_next = 0;
    std::unordered_map<std::size_t, Held> m_held;
    std::optional<commands::TemporaryFile> m_spool;
    commands::Fd m_spool_fd;
    off_t m_spool_end = 0;
};

// Empties a file whose output `complete` has shown or spooled, for another file's children.
void empty_error_file(const commands::TemporaryFile& errors);

}  // namespace gvf::trees
