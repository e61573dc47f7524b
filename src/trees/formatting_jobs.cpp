#include "trees/formatting_jobs.hpp"

#include "commands/fatal.hpp"
#include "commands/text.hpp"
#include "trees/conversion_check.hpp"
#include "trees/entry_table.hpp"
#include "trees/formatting_queue.hpp"
#include "trees/name_index.hpp"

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
            files.add_range(jobs[job].path, range, jobs[job].mode);
        }
    }
    NameIndex names(files);
    EntryTable entries(files.size());
    std::vector<std::size_t> job_at(files.size());
    for (std::size_t job : round) {
        // The form `ls-tree` prints: "MODE TYPE ID\tNAME".
        entries.add_record(names, mode_text(jobs[job].mode).substr(1) + " blob " + jobs[job].blob + "\t" + jobs[job].path,
                           EntryTable::Listing::tree);
        job_at[*names.find(jobs[job].path)] = job;
    }
    std::vector<bool> converted = find_converted_paths(files);
    // The contents come from their ids; no commit needs naming.
    discovery::Comparison comparison = discovery::Comparison::of_commits("", "");
    PipelineSettings pipeline{comparison, settings.formatter, &entries, converted};
    Progress progress("Formatting files", files.size(), settings.verbosity);
    FormattingQueue queue(files, pipeline, settings.jobs, progress);
    while (std::optional<std::string> record = queue.next_record()) {
        // "MODE ID\tNAME"
        std::size_t space = record->find(' ');
        std::size_t tab = record->find('\t');
        std::optional<std::size_t> position = names.find(std::string_view(*record).substr(tab + 1));
        if (space == std::string::npos || tab == std::string::npos || !position) {
            commands::die("the formatting queue gave a record of no file: " + *record);
        }
        blobs[job_at[*position]] = record->substr(space + 1, tab - space - 1);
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
