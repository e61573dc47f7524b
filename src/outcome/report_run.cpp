/*
 * Collects the text of a report while trees are compared and lets it out only at the end. Each
 * differing file goes from `add_trees` through `add_file` to the format's writer, whose sinks fill
 * a memory buffer, spilled to a temporary file, and the summary string. `finish` comes last, once.
 */
#include "outcome/report_run.hpp"

#include "commands/output.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace gvf::outcome {

namespace {

constexpr std::size_t k_pending_limit = 64 * 1024;

// Appends, so that what the file already holds stays. A failure only warns and does not change the
// exit status that `finish` returns.
void append_summary(const std::string& path, const std::string& text)
{
    commands::Fd file(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    if (!file.valid()) {
        commands::write_error_line("warning: cannot write the job summary to " + path + ": " + std::strerror(errno));
        return;
    }
    if (!commands::write_all(file.get(), text)) {
        commands::write_error_line("warning: cannot write the job summary to " + path);
    }
}

}  // namespace

ReportRun::ReportRun(const ReportRequest& request) : m_request(request)
{
    // Stays empty for other formats or without a path. Both sinks capture `this`, so the object
    // must not move while the writer lives.
    ReportSink summary;
    if (request.format == ReportFormat::github && !request.summary_path.empty()) {
        summary = [this](std::string_view text) { m_summary += text; };
    }
    m_writer = make_report_writer(request.format, request.header, [this](std::string_view text) { write(text); },
                                  summary);
}

void ReportRun::write(std::string_view text)
{
    m_pending += text;
    // Small pieces are gathered so that the temporary file is not written for each one; what is
    // still below the limit at the end is appended by `finish`.
    if (m_pending.size() >= k_pending_limit) {
        m_document.append(m_pending);
        m_pending.clear();
    }
}

void ReportRun::add_file(const trees::FileEdits& edits, const FormatterWordsOf& words, const std::string& commit)
{
    // A binary file has no line edits but still counts as needing formatting.
    if (edits.edits.empty() && !edits.binary) {
        return;  // its mode alone differs, which is no formatting
    }
    m_needs_formatting = true;
    ReportFile file{&edits, words(edits.name), {}, commit};
    std::vector<std::size_t> wanted;
    for (const trees::Edit& edit : edits.edits) {
        if (edit.old_count == 0) {
            wanted.push_back(edit.old_start == 0 ? 1 : edit.old_start);
        }
    }
    std::vector<std::optional<std::string>> found;
    if (!wanted.empty()) {
        found = m_blob_lines.lines(edits.old_blob, wanted);
    }
    std::size_t next = 0;
    for (const trees::Edit& edit : edits.edits) {
        file.insertion_neighbours.push_back(edit.old_count == 0 ? found[next++] : std::nullopt);
    }
    m_writer->add_file(file);
}

void ReportRun::add_trees(const std::string& old_tree, const std::string& new_tree, const FormatterWordsOf& words,
                          const std::string& commit)
{
    trees::for_each_file_edits(old_tree, new_tree,
                               [&](const trees::FileEdits& edits) { add_file(edits, words, commit); });
}

int ReportRun::finish()
{
    m_blob_lines.finish();
    // The writer may still send text here, so the buffer is emptied into the file after this and
    // before the file is rewound.
    m_writer->finish();
    m_document.append(m_pending);
    m_pending.clear();
    commands::Fd document = m_document.rewound();
    commands::copy_to_standard_output(document.get());
    if (!m_request.summary_path.empty() && m_request.format == ReportFormat::github) {
        append_summary(m_request.summary_path, m_summary);
    }
    return m_needs_formatting ? 1 : 0;
}

}  // namespace gvf::outcome
