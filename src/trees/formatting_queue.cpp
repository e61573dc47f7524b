/*
 * Drives many formatter pipelines from a single polling loop inside `next`. A position is started,
 * waits in `m_running` until its pipeline has passed, and then goes either straight to
 * `m_finished` or by way of `m_to_hash` and the hasher. Each turn starts what there is room for,
 * submits outputs to be stored, and returns a finished file if it has one; otherwise it waits for
 * the children and collects what they completed. `m_stopped` ends the starting of files, while
 * those already running go on to their end.
 */
#include "trees/formatting_queue.hpp"

#include "commands/argument_batches.hpp"
#include "commands/fatal.hpp"
#include "commands/output.hpp"

#include <algorithm>
#include <chrono>
#include <sys/resource.h>

namespace gvf::trees {

namespace {

constexpr std::size_t k_scratch_size = 65536;
// An allowance for each pipeline, used only to work out how many fit under the descriptor limit.
constexpr std::size_t k_descriptors_per_pipeline = 8;
constexpr std::size_t k_descriptors_kept = 64;
// How often the queue looks for formatters that have ended while their output is still open.
constexpr std::chrono::milliseconds k_look_for_ended(50);

}  // namespace

// The result is at least 1, whatever `jobs` or the limit say. With a limit of 1024 there is room
// for (1024 - 64) / 8 = 120 pipelines, so 200 jobs become 120 and 8 stay 8. The limit is compared
// with the kept descriptors before subtracting, because the unsigned difference would wrap around
// below 64.
std::size_t pipeline_limit(int jobs)
{
    std::size_t wanted = jobs < 1 ? 1 : static_cast<std::size_t>(jobs);
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        std::size_t descriptors = limit.rlim_cur;
        std::size_t room = descriptors > k_descriptors_kept ? (descriptors - k_descriptors_kept) / k_descriptors_per_pipeline : 1;
        wanted = std::min(wanted, std::max<std::size_t>(room, 1));
    }
    return wanted;
}

FormattingQueue::FormattingQueue(const discovery::ChangedLines& changed_lines, const discovery::Formatter& formatter,
                                 int jobs, Progress& progress, std::function<void()> first_change)
    : m_changed_lines(changed_lines),
      m_formatter(formatter),
      m_first_change(std::move(first_change)),
      m_jobs(pipeline_limit(jobs)),
      m_progress(progress),
      m_room(commands::argument_room()),
      m_starter(commands::starting_threads(m_jobs, changed_lines.size())),
      m_replay(changed_lines.size()),
      m_scratch(k_scratch_size)
{
    // With no files there is nothing to read, so no reader is started and `next` reports the end
    // at once.
    if (!changed_lines.empty()) {
        m_reader.emplace();
    }
}

FormattingQueue::~FormattingQueue()
{
    // A run that stops ends every pipeline still running at once, not one after another.
    try {
        std::vector<commands::Process*> children;
        children.reserve(m_running.size() + 2);
        if (m_reader) {
            children.push_back(&m_reader->child());
        }
        if (m_hasher) {
            children.push_back(&m_hasher->child());
        }
        for (const std::unique_ptr<BlobPipeline>& pipeline : m_running) {
            pipeline->list_children(children);
        }
        commands::end_processes(children);
    } catch (...) {
        // Without room for the list each child is ended by its own destructor.
    }
}

// Settles a file that never got a pipeline. It still counts as done and is still reported to the
// replay, so that the failure takes its turn in file order; there is no error output to pass on,
// hence the null.
void FormattingQueue::fail(std::size_t position, const std::string& problem)
{
    m_stopped = true;
    m_progress.update(++m_done);
    m_replay.complete(position, nullptr, problem);
}

BlobHasher& FormattingQueue::hasher()
{
    // The writer exists before `m_first_change` runs, and the callback runs at most once for each
    // writer started.
    if (!m_hasher) {
        m_hasher.emplace();
        if (m_first_change) {
            m_first_change();
        }
    }
    return *m_hasher;
}

// Either fails the position or leaves exactly one pipeline for it in `m_running`. Both checks come
// before anything is requested or opened for the file, so a failure here has nothing to undo.
void FormattingQueue::start(std::size_t position)
{
    const discovery::FileRanges file = m_changed_lines[position];
    if (file.id.empty() || file.mode == 0) {
        fail(position, "the diff gave no object id and mode for " + commands::display_name(file.file));
        return;
    }
    PipelineStart start;
    start.position = position;
    start.name = file.file;
    start.ranges = file.ranges;
    start.words = discovery::formatting_words(m_formatter, start.name, file.ranges, true);
    // The changed ranges go into the command's words, so a file with very many of them can outgrow
    // what one command may take.
    if (commands::command_cost(start.words) > m_room) {
        fail(position, commands::display_name(start.name) + " has " + std::to_string(file.ranges.size()) +
                           " changed ranges, more than one varn-format call can take");
        return;
    }
    start.starter = m_starter.threads() > 0 ? &m_starter : nullptr;
    // Opening is put off until the pipeline asks for it, as the call to `hasher` would otherwise
    // start the writer for files that do not change. The lambda keeps `this`, which holds because
    // the queue can be neither copied nor moved.
    start.open_output = [this, position] {
        return FormattedOutput::File{hasher().create_file(position), hasher().file_path(position)};
    };
    // With several jobs each pipeline gets an error file of its own, taken from the spares where
    // possible. With one job none is handed over.
    if (m_jobs > 1) {
        if (m_spare_errors.empty()) {
            start.errors = std::make_unique<commands::TemporaryFile>();
        } else {
            start.errors = std::move(m_spare_errors.back());
            m_spare_errors.pop_back();
        }
    }
    auto pipeline = std::make_unique<BlobPipeline>(std::move(start));
    // The reader is given the pipeline by reference. It lives on the heap, so its address stays
    // the same when it is moved into `m_running` and when that vector grows or shrinks.
    m_reader->request(file.id, *pipeline);
    m_running.push_back(std::move(pipeline));
}

void FormattingQueue::start_pipelines()
{
    // The stop flag is read again for each file, since `start` itself may set it.
    while (!m_stopped && m_running.size() < m_jobs && m_next < m_changed_lines.size()) {
        start(m_next++);
    }
}

// Returns false, without waiting, when no child has anything to be polled for. The order is fixed:
// all of them register with the round, the round waits once, then each handles its own share.
bool FormattingQueue::wait_round()
{
    PollRound round;
    if (m_reader) {
        m_reader->add_to(round);
    }
    if (m_hasher) {
        m_hasher->add_to(round);
    }
    for (const std::unique_ptr<BlobPipeline>& pipeline : m_running) {
        pipeline->add_to(round);
    }
    if (round.empty()) {
        return false;
    }
    // A formatter whose output stays open after it has ended is noticed on the next look.
    round.wait(m_running.empty() ? -1 : static_cast<int>(k_look_for_ended.count()));
    if (m_reader) {
        m_reader->handle(round);
    }
    if (m_hasher) {
        m_hasher->handle(round);
    }
    for (const std::unique_ptr<BlobPipeline>& pipeline : m_running) {
        pipeline->handle(round, m_scratch);
    }
    return true;
}

std::size_t FormattingQueue::complete_passed()
{
    std::size_t completed = 0;
    for (auto it = m_running.begin(); it != m_running.end();) {
        BlobPipeline& pipeline = **it;
        if (!pipeline.passed()) {
            ++it;
            continue;
        }
        // `finish` yields the verdict, which sends the file one of three ways: a failure stops new
        // starts, an unchanged file keeps its content's id and is finished, and a changed one must
        // still be stored.
        BlobPipeline::Result result = pipeline.finish();
        m_progress.update(++m_done);
        if (!result.failure.empty()) {
            m_stopped = true;
        } else if (result.unchanged) {
            std::size_t position = pipeline.position();
            m_finished.push_back(Formatted{position, std::string(m_changed_lines[position].id), true});
        } else {
            m_to_hash.push_back(pipeline.position());
        }
        // Ownership leaves the vector before the erase, because the replay and the reuse of the
        // error file below still need the pipeline.
        std::unique_ptr<BlobPipeline> done = std::move(*it);
        it = m_running.erase(it);
        ++completed;
        m_replay.complete(done->position(), done->errors(), result.failure);
        // Creating a file for every pipeline would cost more than emptying one.
        if (std::unique_ptr<commands::TemporaryFile> errors = done->take_errors()) {
            empty_error_file(*errors);
            m_spare_errors.push_back(std::move(errors));
        }
    }
    return completed;
}

// Looks at most once per interval, however often rounds return, so busy output does not cause a
// check of every pipeline each time.
void FormattingQueue::notice_ended_formatters()
{
    auto now = std::chrono::steady_clock::now();
    if (now - m_last_look < k_look_for_ended) {
        return;
    }
    m_last_look = now;
    for (const std::unique_ptr<BlobPipeline>& pipeline : m_running) {
        if (!pipeline->passed()) {
            pipeline->notice_formatter_end(m_scratch);
        }
    }
}

void FormattingQueue::take_hashed()
{
    if (!m_hasher) {
        return;
    }
    while (std::optional<BlobHasher::Result> hashed = m_hasher->take_result()) {
        m_finished.push_back(Formatted{hashed->position, std::move(hashed->blob), false});
    }
}

void FormattingQueue::finish_children()
{
    if (m_reader) {
        m_reader->finish();
        m_reader.reset();
    }
    if (m_hasher) {
        m_hasher->finish();
        m_hasher.reset();
    }
}

std::optional<FormattingQueue::Formatted> FormattingQueue::next()
{
    for (;;) {
        // The next formatter starts first: with one job it is the whole run's critical path, and
        // handing on the blobs wakes other children that would compete with it.
        start_pipelines();
        // Only changed outputs are listed here, and opening the file for such an output has
        // already started the hasher.
        for (std::size_t position : m_to_hash) {
            m_hasher->submit(position);
        }
        m_to_hash.clear();
        if (!m_finished.empty()) {
            Formatted formatted = std::move(m_finished.front());
            m_finished.pop_front();
            return formatted;
        }
        bool hashing = m_hasher && !m_hasher->idle();
        // The end is reached only when no pipeline runs and the hasher owes no result; a file
        // handed to the hasher has already left `m_running`.
        if (m_running.empty() && !hashing) {
            if (m_replay.shown() != m_changed_lines.size()) {
                commands::die("the formatting stopped before every file was done");
            }
            finish_children();
            return std::nullopt;
        }
        bool waited = wait_round();
        notice_ended_formatters();
        std::size_t completed = complete_passed();
        take_hashed();
        // A turn that neither waited nor completed anything would repeat unchanged forever, so it
        // ends the run instead.
        if (!waited && completed == 0 && m_finished.empty()) {
            commands::die("the formatting has nothing left to wait for");
        }
    }
}

}  // namespace gvf::trees
