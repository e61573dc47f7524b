/*
 * Streams one JSON document through the sink, piece by piece. The constructor writes the opening
 * up to the `files` array, each `add_file` adds one complete object to it, and `finish` closes the
 * array and the document. The output parses only if `finish` comes once, after the last file.
 * Nothing but a count of files is held between calls.
 */
#include "outcome/json_text.hpp"
#include "outcome/report_writers.hpp"

namespace gvf::outcome {

namespace {

std::string json_number(std::size_t number)
{
    return std::to_string(number);
}

class JsonReport : public ReportWriter {
public:
    JsonReport(const ReportHeader& header, ReportSink document) : m_document(std::move(document))
    {
        std::string out = "{\n  \"report\": \"git-varn-format\",\n  \"report_version\": 1,\n";
        out += "  \"tool\": {\"name\": \"git-varn-format\", \"version\": " + json_string(header.tool_version) + "},\n";
        out += "  \"formatter\": {\"name\": \"varn-format\", \"version\": ";
        // An unknown version is a JSON null, so a reader can tell it from a real version string.
        out += header.formatter_version ? json_string(*header.formatter_version) : "null";
        out += "},\n  \"files\": [";
        m_document(out);
    }

    void add_file(const ReportFile& file) override
    {
        const trees::FileEdits& edits = *file.edits;
        // The separator goes before an element, since whether another follows is not known yet;
        // this leaves no trailing comma.
        std::string out = m_files == 0 ? "\n" : ",\n";
        out += "    {\"name\": " + json_string(edits.name);
        // `json_string` puts a replacement character for each bad byte, so different names could
        // read alike; the hex form keeps the exact bytes.
        if (!is_valid_utf8(edits.name)) {
            out += ", \"name_bytes\": \"" + hex_bytes(edits.name) + "\"";
        }
        // The key is left out, not written empty, when there is no commit.
        if (!file.commit.empty()) {
            out += ", \"commit\": " + json_string(file.commit);
        }
        out += ", \"mode\": " + json_string(edits.mode) + ", \"old_blob\": " + json_string(edits.old_blob) +
               ", \"new_blob\": " + json_string(edits.new_blob) + ", \"binary\": " + (edits.binary ? "true" : "false");
        out += ",\n     \"formatter_words\": " + json_string_array(file.formatter_words) + ",\n     \"hunks\": [";
        for (std::size_t i = 0; i < edits.edits.size(); ++i) {
            const trees::Edit& edit = edits.edits[i];
            ReportedHunk hunk = reported_hunk(file, i);
            out += i == 0 ? "\n" : ",\n";
            // Both views of a hunk: the range and replacement from `reported_hunk`, as the other
            // reports show them, then the edit's own starts, counts and lines.
            out += "       {\"first_line\": " + json_number(hunk.first_line) +
                   ", \"last_line\": " + json_number(hunk.last_line) + ", \"replacement\": " +
                   json_string_array(hunk.replacement) + ",\n        \"old_start\": " + json_number(edit.old_start) +
                   ", \"old_count\": " + json_number(edit.old_count) + ", \"new_start\": " +
                   json_number(edit.new_start) + ", \"new_count\": " + json_number(edit.new_count) +
                   ",\n        \"old_lines\": " + json_string_array(edit.old_lines) + ", \"new_lines\": " +
                   json_string_array(edit.new_lines) + "}";
        }
        // Without edits the array closes on the same line, as `[]`.
        out += edits.edits.empty() ? "]}" : "\n     ]}";
        m_document(out);
        ++m_files;
    }

    void finish() override { m_document(m_files == 0 ? "]\n}\n" : "\n  ]\n}\n"); }

private:
    ReportSink m_document;
    std::size_t m_files = 0;
};

}  // namespace

std::unique_ptr<ReportWriter> make_json_report(const ReportHeader& header, ReportSink document)
{
    return std::make_unique<JsonReport>(header, std::move(document));
}

}  // namespace gvf::outcome
