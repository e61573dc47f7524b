#include "trees/formatting_queue.hpp"

#include "commands/fatal.hpp"

namespace gvf::trees {

FormattingQueue::FormattingQueue(const discovery::ChangedLines& changed_lines, const FileModes& modes,
                                 const PipelineSettings& settings, int jobs, Progress& progress)
    : m_changed_lines(changed_lines),
      m_modes(modes),
      m_settings(settings),
      m_jobs(jobs < 1 ? 1 : static_cast<std::size_t>(jobs)),
      m_progress(progress),
      m_next(changed_lines.begin())
{
}

void FormattingQueue::start_next()
{
    auto job = std::make_unique<Job>();
    job->entry = &*m_next++;
    job->mode = m_modes.find_mode_text(job->entry->file, job->problem);
    if (job->mode) {
        if (m_jobs > 1) {
            job->errors = std::make_unique<commands::TemporaryFile>();
        }
        job->pipeline.emplace(*job->entry, m_settings, job->errors.get());
    }
    m_running.push_back(std::move(job));
}

std::optional<std::string> FormattingQueue::next_record()
{
    // Nothing is started behind a file whose mode could not be read: its stop comes first.
    while (m_running.size() < m_jobs && m_next != m_changed_lines.end() &&
           (m_running.empty() || m_running.back()->mode)) {
        start_next();
    }
    if (m_running.empty()) {
        return std::nullopt;
    }
    std::unique_ptr<Job> job = std::move(m_running.front());
    m_running.pop_front();
    if (!job->mode) {
        commands::die(job->problem);
    }
    std::string blob = job->pipeline->finish(job->errors.get());
    m_progress.update(++m_done);
    return *job->mode + " " + blob + "\t" + job->entry->file;
}

}  // namespace gvf::trees
