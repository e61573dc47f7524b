#pragma once
// Formatting the candidate files, up to `jobs` of them at the same time, in any order.
//
// The queue starts each file's `BlobPipeline` in `changed_lines` order and keeps up to `jobs`
// running, starting the next as soon as any has passed; with one job a file's formatter has
// ended, and its result been judged, before the next file is touched. Every content is the
// object whose id the diff gave the file, read by one `ContentReader` for the whole queue; the
// outputs that differ from their content are stored by one `BlobHasher`, started when the first
// such output needs it (a run whose formatter changes nothing starts none). Every round of
// waiting serves all of them at once.
//
// `next` hands out each finished file's formatted blob as soon as it is known, in whatever order
// that happens. Error output and the failure that ends the run are those of a run in file order
// (see error_replay.hpp), so they are the same for every number of jobs: a file that fails stops
// the start of any later file, and its failure ends the run once every file before it is done.
// Children still running when the run stops are ended as one set, and reaped, as the queue is
// destroyed.

#include "discovery/changed_lines.hpp"
#include "discovery/formatter.hpp"
#include "commands/child_starter.hpp"
#include "trees/blob_hasher.hpp"
#include "trees/content_reader.hpp"
#include "trees/error_replay.hpp"
#include "trees/format_to_blob.hpp"
#include "trees/progress.hpp"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gvf::trees {

class FormattingQueue {
public:
    // `first_change` is called when the first output that differs from its content starts the
    // writer: a caller that makes trees of the results can start on them then.
    FormattingQueue(const discovery::ChangedLines& changed_lines, const discovery::Formatter& formatter, int jobs,
                    Progress& progress, std::function<void()> first_change = {});
    ~FormattingQueue();
    FormattingQueue(const FormattingQueue&) = delete;
    FormattingQueue& operator=(const FormattingQueue&) = delete;

    struct Formatted {
        std::size_t position;  // in `changed_lines`
        std::string blob;      // the formatted content's id
        bool unchanged;        // the formatter changed nothing: `blob` is the content's own id
    };
    // The next finished file, or nothing when every file is done.
    std::optional<Formatted> next();

private:
    void start_pipelines();
    void start(std::size_t position);
    void fail(std::size_t position, const std::string& problem);
    BlobHasher& hasher();
    bool wait_round();
    std::size_t complete_passed();
    void notice_ended_formatters();
    void take_hashed();
    void finish_children();

    const discovery::ChangedLines& m_changed_lines;
    const discovery::Formatter& m_formatter;
    std::function<void()> m_first_change;
    std::size_t m_jobs;
    Progress& m_progress;
    std::size_t m_room;
    std::size_t m_next = 0;
    std::size_t m_done = 0;
    bool m_stopped = false;
    // Declared before every child it may start, so that it outlives them.
    commands::ChildStarter m_starter;
    std::optional<ContentReader> m_reader;
    std::optional<BlobHasher> m_hasher;
    std::vector<std::unique_ptr<BlobPipeline>> m_running;
    ErrorReplay m_replay;
    std::deque<Formatted> m_finished;
    std::vector<std::size_t> m_to_hash;  // passed, their files complete
    std::vector<std::unique_ptr<commands::TemporaryFile>> m_spare_errors;
    std::vector<char> m_scratch;
    std::chrono::steady_clock::time_point m_last_look = std::chrono::steady_clock::now();
};

// The number of pipelines a run may keep at once: `jobs`, within the room the descriptor limit
// leaves (each pipeline holds a few descriptors).
std::size_t pipeline_limit(int jobs);

}  // namespace gvf::trees
