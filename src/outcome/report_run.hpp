#pragma once
// Writing a run's report (see report.hpp) to standard output.
//
// A `ReportRun` gathers the formatter's edits between pairs of trees into one document, which it
// keeps in an anonymous temporary file until `finish`: standard output gets the whole document or,
// when the run stops on an error, nothing. For each file it also reads, from the unformatted blob,
// the line that a pure insertion is reported as replacing. With the GitHub format and
// GITHUB_STEP_SUMMARY naming a file, `finish` appends the Markdown summary there (a summary that
// cannot be written is a warning: the annotations are already out).

#include "commands/temporary_file.hpp"
#include "outcome/blob_lines.hpp"
#include "outcome/report.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gvf::outcome {

struct ReportRequest {
    ReportFormat format = ReportFormat::json;
    ReportHeader header;
    std::string summary_path;  // GITHUB_STEP_SUMMARY's file, or empty
};

// The words that formatted the file `name`.
using FormatterWordsOf = std::function<std::vector<std::string>(const std::string& name)>;

class ReportRun {
public:
    explicit ReportRun(const ReportRequest& request);

    // Adds every file that differs between the two trees, in the diff's order; `commit`, when not
    // empty, is the commit whose content was formatted, carried by each entry.
    void add_trees(const std::string& old_tree, const std::string& new_tree, const FormatterWordsOf& words,
                   const std::string& commit = "");

    // Writes the document and the summary; returns 1 when any file needs formatting, else 0.
    int finish();

private:
    void add_file(const trees::FileEdits& edits, const FormatterWordsOf& words, const std::string& commit);
    void write(std::string_view text);

    ReportRequest m_request;
    commands::TemporaryFile m_document;
    std::string m_pending;
    std::string m_summary;
    std::unique_ptr<ReportWriter> m_writer;
    BlobLines m_blob_lines;
    bool m_needs_formatting = false;
};

}  // namespace gvf::outcome
