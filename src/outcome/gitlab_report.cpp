#include "commands/sha256.hpp"
#include "outcome/json_text.hpp"
#include "outcome/markdown_text.hpp"
#include "outcome/report_writers.hpp"

#include <map>

namespace gvf::outcome {

namespace {

// Length-prefixed pieces, so that no two different lists of pieces hash alike.
void add_piece(commands::Sha256& hash, std::string_view piece)
{
    hash.add(std::to_string(piece.size()));
    hash.add(":");
    hash.add(piece);
}

// What a hunk is, wherever it lies in its file: the path, the old and the new lines.
std::string hunk_identity(const trees::FileEdits& file, const trees::Edit& edit)
{
    commands::Sha256 hash;
    add_piece(hash, file.name);
    hash.add(std::to_string(edit.old_lines.size()) + "/" + std::to_string(edit.new_lines.size()) + ":");
    for (const std::string& line : edit.old_lines) {
        add_piece(hash, line);
    }
    for (const std::string& line : edit.new_lines) {
        add_piece(hash, line);
    }
    return hash.hex_digest();
}

// Code quality shows only the first issue of a fingerprint, so identical hunks of one file get
// their ordinal among themselves into it: unique within the report, and the same in the next run
// for the same hunks.
class GitlabReport : public ReportWriter {
public:
    GitlabReport(const ReportHeader& header, ReportSink document) : m_document(std::move(document))
    {
        m_formatter = header.formatter_version ? *header.formatter_version : "varn-format";
        m_document("[");
    }

    void add_file(const ReportFile& file) override
    {
        const trees::FileEdits& edits = *file.edits;
        for (std::size_t i = 0; i < edits.edits.size(); ++i) {
            ReportedHunk hunk = reported_hunk(file, i);
            std::string identity = hunk_identity(edits, edits.edits[i]);
            std::size_t ordinal = m_seen[identity]++;
            std::string body = code_span(formatter_command(file)) + " (" + m_formatter + ") would replace " +
                               line_span(hunk.first_line, hunk.last_line) + " with:\n\n" +
                               fenced_block(joined_lines(hunk.replacement));
            std::string out = m_issues == 0 ? "\n" : ",\n";
            out += "  {\"type\": \"issue\", \"check_name\": \"varn-format\", \"description\": " +
                   json_string(entry_sentence(file, hunk)) + ", \"categories\": [\"Style\"], \"severity\": \"minor\"";
            out += ",\n   \"fingerprint\": \"" + commands::sha256_hex(identity + ":" + std::to_string(ordinal)) + "\"";
            out += ",\n   \"location\": {\"path\": " + json_string(edits.name) + ", \"lines\": {\"begin\": " +
                   std::to_string(hunk.first_line) + ", \"end\": " + std::to_string(hunk.last_line) + "}}";
            out += ",\n   \"content\": {\"body\": " + json_string(body) + "}}";
            m_document(out);
            ++m_issues;
        }
    }

    void finish() override { m_document(m_issues == 0 ? "]\n" : "\n]\n"); }

private:
    ReportSink m_document;
    std::string m_formatter;
    std::map<std::string, std::size_t> m_seen;
    std::size_t m_issues = 0;
};

}  // namespace

std::unique_ptr<ReportWriter> make_gitlab_report(const ReportHeader& header, ReportSink document)
{
    return std::make_unique<GitlabReport>(header, std::move(document));
}

}  // namespace gvf::outcome
