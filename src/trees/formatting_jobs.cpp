#include "trees/formatting_jobs.hpp"

#include "commands/fatal.hpp"
#include "commands/text.hpp"
#include "trees/formatting_queue.hpp"

#include <map>
#include <tuple>

namespace gvf::trees {

namespace {

using JobKey = std::tuple<std::string_view, std::string_view, std::vector<std::pair<std::int64_t, std::int64_t>>>;

JobKey key_of(const FormattingJob& job)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (const discovery::Range& range : job.ranges) {
        ranges.emplace_back(range.start, range.count);
    }
    return {job.path, job.blob, std::move(ranges)};
}

// Formats the jobs `round` names, no two of one path, and stores each one's blob in `blobs`.
void format_round(const std::vector<FormattingJob>& jobs, const std::vector<std::size_t>& round,
                  const JobSettings& settings, std::vector<std::string>& blobs)
{
    discovery::ChangedLines files;
    for (std::size_t job : round) {
        for (const discovery::Range& range : jobs[job].ranges) {
            files.add_range(jobs[job].path, range, jobs[job].mode, jobs[job].blob);
        }
    }
    std::vector<std::size_t> job_at(files.size());
    for (std::size_t job : round) {
        job_at[*files.position_of(jobs[job].path)] = job;
    }
    Progress progress("Formatting files", files.size(), settings.verbosity);
    {
        FormattingQueue queue(files, settings.formatter, settings.jobs, progress);
        while (std::optional<FormattingQueue::Formatted> formatted = queue.next()) {
            blobs[job_at[formatted->position]] = std::move(formatted->blob);
        }
    }
    progress.finish();
}

}  // namespace

std::vector<std::string> format_jobs(const std::vector<FormattingJob>& jobs, const JobSettings& settings)
{
    std::vector<std::string> blobs(jobs.size());
    std::vector<std::size_t> same_as(jobs.size());
    std::map<JobKey, std::size_t> first_of;
    std::map<std::string_view, std::size_t> versions;
    std::vector<std::vector<std::size_t>> rounds;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        auto [found, added] = first_of.emplace(key_of(jobs[i]), i);
        same_as[i] = found->second;
        if (!added) {
            continue;
        }
        std::size_t round = versions[jobs[i].path]++;
        if (round == rounds.size()) {
            rounds.emplace_back();
        }
        rounds[round].push_back(i);
    }
    for (const std::vector<std::size_t>& round : rounds) {
        format_round(jobs, round, settings, blobs);
    }
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        blobs[i] = blobs[same_as[i]];
    }
    return blobs;
}

}  // namespace gvf::trees
