#include "outcome/json_text.hpp"
#include "outcome/report_writers.hpp"

namespace gvf::outcome {

namespace {

constexpr std::string_view k_rule = "GVF001";

// A relative URI reference for a path: every byte but the unreserved ones and "/" percent-encoded,
// so that any name, valid UTF-8 or not, is given exactly.
std::string path_uri(std::string_view name)
{
    static const char k_digits[] = "0123456789ABCDEF";
    std::string uri;
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                          byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/';
        if (unreserved) {
            uri += c;
        } else {
            uri += '%';
            uri += k_digits[byte >> 4];
            uri += k_digits[byte & 0xF];
        }
    }
    return uri;
}

std::string region(std::size_t start_line, std::size_t start_column, std::size_t end_line, std::size_t end_column)
{
    return "{\"startLine\": " + std::to_string(start_line) + ", \"startColumn\": " + std::to_string(start_column) +
           ", \"endLine\": " + std::to_string(end_line) + ", \"endColumn\": " + std::to_string(end_column) + "}";
}

// The exact text the fix removes, columns given so that no reader has to guess what a region of
// whole lines does with their line ends: from the start of the first old line to the start of
// the line after the last (or, for a last line without a line end, to its end). An insertion
// removes nothing: an empty region where the new lines go.
std::string deleted_region(const trees::Edit& edit)
{
    if (edit.old_count == 0) {
        return region(edit.old_start + 1, 1, edit.old_start + 1, 1);
    }
    std::size_t last = edit.old_start + edit.old_count - 1;
    const std::string& last_line = edit.old_lines.back();
    if (!last_line.empty() && last_line.back() == '\n') {
        return region(edit.old_start, 1, last + 1, 1);
    }
    return region(edit.old_start, 1, last, count_characters(last_line) + 1);
}

// Text that is not valid UTF-8 goes into the fix as its bytes, so that applying it changes
// nothing else.
std::string inserted_content(const trees::Edit& edit)
{
    std::string text;
    for (const std::string& line : edit.new_lines) {
        text += line;
    }
    if (is_valid_utf8(text)) {
        return "{\"text\": " + json_string(text) + "}";
    }
    return "{\"binary\": \"" + base64(text) + "\"}";
}

class SarifReport : public ReportWriter {
public:
    SarifReport(const ReportHeader& header, ReportSink document) : m_document(std::move(document))
    {
        std::string out = "{\n  \"version\": \"2.1.0\",\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n";
        out += "  \"runs\": [{\n    \"tool\": {\n      \"driver\": {\"name\": \"git-varn-format\", \"version\": " +
               json_string(header.tool_version) + ",\n        \"rules\": [{\"id\": \"" + std::string(k_rule) +
               "\", \"name\": \"Formatting\", \"shortDescription\": {\"text\": "
               "\"Changed lines that varn-format would format differently\"}, "
               "\"defaultConfiguration\": {\"level\": \"error\"}}]},\n";
        out += "      \"extensions\": [{\"name\": \"varn-format\"";
        if (header.formatter_version) {
            out += ", \"version\": " + json_string(*header.formatter_version);
        }
        out += "}]\n    },\n    \"columnKind\": \"unicodeCodePoints\",\n    \"results\": [";
        m_document(out);
    }

    void add_file(const ReportFile& file) override
    {
        const trees::FileEdits& edits = *file.edits;
        std::string location = "{\"uri\": \"" + path_uri(edits.name) + "\", \"uriBaseId\": \"%SRCROOT%\"}";
        std::string properties = "{\"formatterWords\": " + json_string_array(file.formatter_words) +
                                 (file.commit.empty() ? "" : ", \"commit\": " + json_string(file.commit)) + "}";
        for (std::size_t i = 0; i < edits.edits.size(); ++i) {
            const trees::Edit& edit = edits.edits[i];
            ReportedHunk hunk = reported_hunk(file, i);
            std::string out = m_results == 0 ? "\n" : ",\n";
            out += "      {\"ruleId\": \"" + std::string(k_rule) + "\", \"ruleIndex\": 0, \"level\": \"error\",\n";
            out += "       \"message\": {\"text\": " + json_string(entry_sentence(file, hunk) + " (" + formatter_command(file) + ")") +
                   "},\n";
            out += "       \"locations\": [{\"physicalLocation\": {\"artifactLocation\": " + location +
                   ", \"region\": {\"startLine\": " + std::to_string(hunk.first_line) +
                   ", \"endLine\": " + std::to_string(hunk.last_line) + "}}}],\n";
            out += "       \"fixes\": [{\"description\": {\"text\": \"Format with varn-format\"}, \"artifactChanges\": "
                   "[{\"artifactLocation\": " +
                   location + ", \"replacements\": [{\"deletedRegion\": " + deleted_region(edit);
            if (edit.new_count > 0) {
                out += ", \"insertedContent\": " + inserted_content(edit);
            }
            out += "}]}]}],\n       \"properties\": " + properties + "}";
            m_document(out);
            ++m_results;
        }
    }

    void finish() override { m_document(std::string(m_results == 0 ? "" : "\n    ") + "]\n  }]\n}\n"); }

private:
    ReportSink m_document;
    std::size_t m_results = 0;
};

}  // namespace

std::unique_ptr<ReportWriter> make_sarif_report(const ReportHeader& header, ReportSink document)
{
    return std::make_unique<SarifReport>(header, std::move(document));
}

}  // namespace gvf::outcome
