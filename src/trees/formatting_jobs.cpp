/*
 * Formats each distinct job once and hands its blob to every job that equals it. The jobs are
 * first reduced to a list of distinct versions, with two index tables that lead from a job to its
 * first equal and on to its place in that list. One queue then works through the list and fills in
 * results by position, in whatever order they finish. A last pass follows the tables back, so the
 * answer is in job order.
 */
#include "trees/formatting_jobs.hpp"

#include "commands/fatal.hpp"
#include "commands/text.hpp"
#include "trees/formatting_queue.hpp"

#include <map>
#include <tuple>

namespace gvf::trees {

namespace {

using JobKey = std::tuple<std::string_view, std::string_view, std::vector<std::pair<std::int64_t, std::int64_t>>>;

// The key views the job's own strings, so the jobs must outlive the map that holds it.
JobKey key_of(const FormattingJob& job)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (const discovery::Range& range : job.ranges) {
        ranges.emplace_back(range.start, range.count);
    }
    return {job.path, job.blob, std::move(ranges)};
}

}  // namespace

std::vector<std::string> format_jobs(const std::vector<FormattingJob>& jobs, const JobSettings& settings)
{
    std::vector<std::size_t> same_as(jobs.size());
    std::map<JobKey, std::size_t> first_of;
    // Every job not formatted before, as an entry of its own: the queue knows its files by
    // position, so the versions of one path run side by side.
    discovery::ChangedLines files;
    std::vector<std::size_t> position_of_job(jobs.size());
    // For jobs A, B, A, `same_as` becomes 0, 1, 0 and the list holds A and B. The third job's own
    // position stays unset and is never read, as its lookup goes through job 0.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        auto [found, added] = first_of.emplace(key_of(jobs[i]), i);
        same_as[i] = found->second;
        if (added) {
            position_of_job[i] = files.size();
            files.add_version(jobs[i].path, jobs[i].ranges, jobs[i].mode, jobs[i].blob);
        }
    }
    std::vector<std::string> formatted(files.size());
    Progress progress("Formatting files", files.size(), settings.verbosity);
    {
        FormattingQueue queue(files, settings.formatter, settings.jobs, progress);
        while (std::optional<FormattingQueue::Formatted> result = queue.next()) {
            formatted[result->position] = std::move(result->blob);
        }
    }
    progress.finish();
    std::vector<std::string> blobs(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // Copied, not moved, since several jobs may read the same result.
        blobs[i] = formatted[position_of_job[same_as[i]]];
    }
    return blobs;
}

}  // namespace gvf::trees
