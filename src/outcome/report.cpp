/*
 * Turns the formatter's edits into what the report formats share: the line range and replacement
 * of a hunk, the sentence about it, and the choice of writer. The result of `reported_hunk` is
 * what the sentence functions take, and its replacement is what `joined_lines` takes. No state is
 * kept here; a hunk points into its `ReportFile`, which must outlive it.
 */
#include "outcome/report.hpp"

#include "commands/text.hpp"
#include "outcome/report_writers.hpp"

namespace gvf::outcome {

// Kept in step by hand with the names that `parse_report_format` accepts.
const std::string_view k_report_format_names = "github, sarif, gitlab, json";

std::optional<ReportFormat> parse_report_format(std::string_view name)
{
    if (name == "github") {
        return ReportFormat::github;
    }
    if (name == "sarif") {
        return ReportFormat::sarif;
    }
    if (name == "gitlab") {
        return ReportFormat::gitlab;
    }
    if (name == "json") {
        return ReportFormat::json;
    }
    return std::nullopt;
}

ReportedHunk reported_hunk(const ReportFile& file, std::size_t index)
{
    const trees::Edit& edit = file.edits->edits[index];
    ReportedHunk hunk;
    hunk.edit = &edit;
    // An edit that removes lines spans exactly those lines: old_start 4 with old_count 4 gives 4
    // to 7. Whether new lines take their place decides between change and deletion.
    if (edit.old_count > 0) {
        hunk.kind = edit.new_count > 0 ? ReportedHunk::Kind::change : ReportedHunk::Kind::deletion;
        hunk.first_line = edit.old_start;
        hunk.last_line = edit.old_start + edit.old_count - 1;
        hunk.replacement.assign(edit.new_lines.begin(), edit.new_lines.end());
        return hunk;
    }
    hunk.kind = ReportedHunk::Kind::insertion;
    bool at_top = edit.old_start == 0;
    hunk.first_line = at_top ? 1 : edit.old_start;
    hunk.last_line = hunk.first_line;
    // Null when the list is shorter than the edits or holds nothing here, as for an empty file;
    // the replacement is then the new lines alone.
    const std::optional<std::string>* neighbour =
        index < file.insertion_neighbours.size() && file.insertion_neighbours[index] ? &file.insertion_neighbours[index]
                                                                                      : nullptr;
    if (neighbour != nullptr && !at_top) {
        hunk.replacement.emplace_back(**neighbour);
    }
    hunk.replacement.insert(hunk.replacement.end(), edit.new_lines.begin(), edit.new_lines.end());
    if (neighbour != nullptr && at_top) {
        hunk.replacement.emplace_back(**neighbour);
    }
    return hunk;
}

std::string line_span(std::size_t first, std::size_t last)
{
    if (first == last) {
        return "line " + std::to_string(first);
    }
    return "lines " + std::to_string(first) + " to " + std::to_string(last);
}

std::string hunk_sentence(const ReportedHunk& hunk)
{
    const std::string formatter = "varn-format would ";
    switch (hunk.kind) {
    case ReportedHunk::Kind::change:
        return formatter + "change " + line_span(hunk.first_line, hunk.last_line);
    case ReportedHunk::Kind::deletion:
        return formatter + "delete " + line_span(hunk.first_line, hunk.last_line);
    case ReportedHunk::Kind::insertion:
        break;
    }
    std::size_t count = hunk.edit->new_count;
    std::string lines = std::to_string(count) + (count == 1 ? " line " : " lines ");
    if (hunk.edit->old_start == 0) {
        return formatter + "insert " + lines + "before line 1";
    }
    return formatter + "insert " + lines + "after line " + std::to_string(hunk.edit->old_start);
}

std::string entry_sentence(const ReportFile& file, const ReportedHunk& hunk)
{
    return (file.commit.empty() ? "" : "commit " + file.commit + ": ") + hunk_sentence(hunk);
}

std::string formatter_command(const ReportFile& file)
{
    return commands::join(file.formatter_words, " ");
}

std::string joined_lines(const std::vector<std::string_view>& lines)
{
    std::string text;
    for (std::string_view line : lines) {
        text += line;
    }
    // No separator is added, so a last line without a line end stays without one.
    return text;
}

std::unique_ptr<ReportWriter> make_report_writer(ReportFormat format, const ReportHeader& header,
                                                 ReportSink document, ReportSink summary)
{
    switch (format) {
    case ReportFormat::github:
        return make_github_report(header, std::move(document), std::move(summary));
    case ReportFormat::sarif:
        return make_sarif_report(header, std::move(document));
    case ReportFormat::gitlab:
        return make_gitlab_report(header, std::move(document));
    case ReportFormat::json:
        // JSON leaves the switch for the return below it, so that the function ends in a return
        // whatever the value.
        break;
    }
    return make_json_report(header, std::move(document));
}

}  // namespace gvf::outcome
