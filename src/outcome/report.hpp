#pragma once
// The result of a run as a document that a machine reads: CI annotations (`github`), a SARIF
// log (`sarif`), a code-quality report (`gitlab`), or the tool's own JSON (`json`).
//
// A report is one document for the whole run. Its entries are the hunks of the formatter's
// edits (see trees/formatter_edits.hpp), one entry each, file by file in the diff's order: the
// file (by its name on the formatted side), the first and last line of the current content that
// the hunk replaces, the lines that replace them, and the formatter's words for that file. A pure
// insertion is reported as replacing the line above it (the first line when it goes at the top),
// that line included in the replacement, since review tools attach a suggestion to lines that
// exist; a pure deletion replaces its lines with nothing.
//
// The writers are pure: a `ReportWriter` is given the files one at a time and hands the text of
// the document to its sink as it goes (the GitHub writer, which orders its entries, at the end).
// A document with no file is the empty report of its format.

#include "trees/formatter_edits.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::outcome {

enum class ReportFormat { github, sarif, gitlab, json };

// The format named `name` ("github", "sarif", "gitlab", "json"), or nothing.
std::optional<ReportFormat> parse_report_format(std::string_view name);
extern const std::string_view k_report_format_names;  // "github, sarif, gitlab, json"

// What the whole run's document says of the programs that made it.
struct ReportHeader {
    std::string tool_version;                     // this tool's
    std::optional<std::string> formatter_version;  // the formatter's answer to --version, if any
};

// One file of the report.
struct ReportFile {
    const trees::FileEdits* edits = nullptr;
    std::vector<std::string> formatter_words;  // the call that formatted the file
    // For each edit, in order: the current line that a pure insertion is reported as replacing
    // (the line above it, or the first line), or nothing (any other edit, or an empty file).
    std::vector<std::optional<std::string>> insertion_neighbours;
    std::string commit;  // the commit whose content was formatted, when a run formats several
};

// A hunk as the reports give it.
struct ReportedHunk {
    enum class Kind { change, deletion, insertion };
    Kind kind = Kind::change;
    std::size_t first_line = 1;  // of the current content, counted from 1
    std::size_t last_line = 1;
    std::vector<std::string_view> replacement;  // lines with their line ends, into the edit
    const trees::Edit* edit = nullptr;
};

// The hunk `edit` of `file` (its `index`-th) as the reports give it; views into `file`.
ReportedHunk reported_hunk(const ReportFile& file, std::size_t index);

// "line 4", "lines 4 to 7"; and the sentence an entry says of its hunk, for example
// "varn-format would change lines 4 to 7".
std::string line_span(std::size_t first, std::size_t last);
std::string hunk_sentence(const ReportedHunk& hunk);

// What an entry says of its hunk: `hunk_sentence`, after "commit ID: " when the file's entries
// carry a commit.
std::string entry_sentence(const ReportFile& file, const ReportedHunk& hunk);

// The formatter's words for the file, joined by single spaces.
std::string formatter_command(const ReportFile& file);

// The replacement as one text.
std::string joined_lines(const std::vector<std::string_view>& lines);

using ReportSink = std::function<void(std::string_view)>;

class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual void add_file(const ReportFile& file) = 0;
    // Ends the document.
    virtual void finish() = 0;
};

// `summary`, when set, receives the Markdown summary of the GitHub format (other formats have
// none).
std::unique_ptr<ReportWriter> make_report_writer(ReportFormat format, const ReportHeader& header,
                                                 ReportSink document, ReportSink summary = {});

}  // namespace gvf::outcome
