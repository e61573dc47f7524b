#include "outcome/github_summary.hpp"
#include "outcome/json_text.hpp"
#include "outcome/report_writers.hpp"

#include <algorithm>

namespace gvf::outcome {

namespace {

// A workflow command's message: "%", CR and LF escaped, so that it stays one line.
std::string escaped_message(std::string_view text)
{
    std::string out;
    for (char c : valid_utf8(text)) {
        switch (c) {
        case '%': out += "%25"; break;
        case '\r': out += "%0D"; break;
        case '\n': out += "%0A"; break;
        default: out += c;
        }
    }
    return out;
}

// A property value: the message's escapes, and ":" and "," too, which end a property.
std::string escaped_property(std::string_view text)
{
    std::string out;
    for (char c : escaped_message(text)) {
        switch (c) {
        case ':': out += "%3A"; break;
        case ',': out += "%2C"; break;
        default: out += c;
        }
    }
    return out;
}

// The replacement as a message shows it: without the line end of its last line.
std::string message_text(const ReportedHunk& hunk)
{
    if (hunk.replacement.empty()) {
        return "the formatted content has no lines here";
    }
    std::string text = joined_lines(hunk.replacement);
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
    }
    return text;
}

struct Annotation {
    std::size_t size;  // lines replaced and replacing
    std::string line;
};

// The runner shows only the first ten annotations of a kind in a step, so the annotations are
// held until the end and the largest hunks written first (in diff order among equals).
class GithubReport : public ReportWriter {
public:
    GithubReport(const ReportHeader& header, ReportSink document, ReportSink summary)
        : m_document(std::move(document)),
          m_summary_sink(std::move(summary)),
          m_formatter(header.formatter_version ? *header.formatter_version : "varn-format"),
          m_summary(m_formatter)
    {
    }

    void add_file(const ReportFile& file) override
    {
        const trees::FileEdits& edits = *file.edits;
        for (std::size_t i = 0; i < edits.edits.size(); ++i) {
            ReportedHunk hunk = reported_hunk(file, i);
            std::string title = entry_sentence(file, hunk) + " (" + formatter_command(file) + ")";
            std::string line = "::error file=" + escaped_property(edits.name) +
                               ",line=" + std::to_string(hunk.first_line) + ",endLine=" +
                               std::to_string(hunk.last_line) + ",title=" + escaped_property(title) +
                               "::" + escaped_message(message_text(hunk)) + "\n";
            m_annotations.push_back({edits.edits[i].old_count + edits.edits[i].new_count, std::move(line)});
        }
        ++m_files;
        if (m_summary_sink) {
            m_summary.add_file(file);
        }
    }

    void finish() override
    {
        std::stable_sort(m_annotations.begin(), m_annotations.end(),
                         [](const Annotation& a, const Annotation& b) { return a.size > b.size; });
        for (const Annotation& annotation : m_annotations) {
            m_document(annotation.line);
        }
        if (!m_annotations.empty()) {
            m_document("::notice::git-varn-format: " + needs_formatting_text(m_annotations.size(), m_files) + " (" +
                       escaped_message(m_formatter) + ")\n");
        }
        if (m_summary_sink) {
            m_summary_sink(m_summary.text());
        }
    }

private:
    ReportSink m_document;
    ReportSink m_summary_sink;
    std::string m_formatter;
    GithubSummary m_summary;
    std::vector<Annotation> m_annotations;
    std::size_t m_files = 0;
};

}  // namespace

std::unique_ptr<ReportWriter> make_github_report(const ReportHeader& header, ReportSink document, ReportSink summary)
{
    return std::make_unique<GithubReport>(header, std::move(document), std::move(summary));
}

}  // namespace gvf::outcome
