#pragma once
// Formatting the candidate files, up to `jobs` of them at the same time.
//
// Each file gets its own reader, formatter and hash pipeline; the records still come out one
// at a time and in `changed_lines` order, each when the tree writer asks for the next. With one
// job this is the plain sequential run: a file's mode is read, its pipeline started and
// finished, and only then is the next file touched. With more, the pipelines of the files ahead
// are already running, and their error output is held back and shown when it is the file's
// turn, so that messages (and the file a failure names) are the same for every number of jobs.
// Pipelines still running when the run stops are reaped as the queue is destroyed.

#include "discovery/changed_lines.hpp"
#include "trees/file_modes.hpp"
#include "trees/format_to_blob.hpp"
#include "trees/progress.hpp"

#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace gvf::trees {

class FormattingQueue {
public:
    FormattingQueue(const discovery::ChangedLines& changed_lines, const FileModes& modes,
                    const PipelineSettings& settings, int jobs, Progress& progress);

    // The next file's index record, or nothing when every file has had its record.
    std::optional<std::string> next_record();

private:
    struct Job {
        const discovery::FileRanges* entry = nullptr;
        std::optional<std::string> mode;
        std::string problem;
        std::unique_ptr<commands::TemporaryFile> errors;
        std::optional<BlobPipeline> pipeline;
    };

    void start_next();

    const discovery::ChangedLines& m_changed_lines;
    const FileModes& m_modes;
    const PipelineSettings& m_settings;
    std::size_t m_jobs;
    Progress& m_progress;
    std::vector<discovery::FileRanges>::const_iterator m_next;
    std::size_t m_done = 0;
    std::deque<std::unique_ptr<Job>> m_running;
};

}  // namespace gvf::trees
