/*
 * Gathers a Markdown list of files and one running diff as files are added, and joins them under a
 * heading when `text` is called. The two parts have separate shares of the budget, so a long diff
 * cannot crowd out the list. The totals count each added file, shown or not, so the sentence above
 * the list stays right when the lists are cut.
 */
#include "outcome/github_summary.hpp"

#include "outcome/markdown_text.hpp"

namespace gvf::outcome {

namespace {

std::string counted(std::size_t count, const std::string& one, const std::string& many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Git's form of a hunk header's side: the start, and the count unless it is 1.
std::string header_side(std::size_t start, std::size_t count)
{
    // Built by appending: GCC 12 reads a literal + string as an overlapping copy at -O3.
    std::string side = std::to_string(start);
    if (count != 1) {
        side += ',';
        side += std::to_string(count);
    }
    return side;
}

// The lines carry their own line ends; one without gets a newline and Git's marker, so the next
// diff line still starts on its own line.
void append_lines(std::string& diff, char sign, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        diff += sign;
        diff += line;
        if (line.empty() || line.back() != '\n') {
            diff += "\n\\ No newline at end of file\n";
        }
    }
}

}  // namespace

std::string needs_formatting_text(std::size_t hunks, std::size_t files)
{
    // The verb follows the hunks alone: 2 hunks in 1 file "need".
    return counted(hunks, "hunk", "hunks") + " in " + counted(files, "file", "files") +
           (hunks == 1 ? " needs formatting" : " need formatting");
}

std::string edits_as_diff(const trees::FileEdits& file)
{
    std::string diff = "--- a/" + file.name + "\n+++ b/" + file.name + "\n";
    for (const trees::Edit& edit : file.edits) {
        // An edit of one old line at 3 into two new ones gives `@@ -3 +3,2 @@`.
        diff += "@@ -" + header_side(edit.old_start, edit.old_count) + " +" + header_side(edit.new_start, edit.new_count) +
                " @@\n";
        append_lines(diff, '-', edit.old_lines);
        append_lines(diff, '+', edit.new_lines);
    }
    return diff;
}

GithubSummary::GithubSummary(std::string formatter) : m_formatter(std::move(formatter)) {}

void GithubSummary::add_file(const ReportFile& file)
{
    std::size_t hunks = file.edits->edits.size();
    ++m_file_count;
    m_hunk_count += hunks;
    std::string item = "- " + code_span(file.edits->name) + ": " + counted(hunks, "hunk", "hunks");
    if (!file.commit.empty()) {
        item += " in commit " + code_span(file.commit);
    }
    item += "\n";
    // A quarter of 921600 bytes is 230400. An item that does not fit is left out whole, and a
    // shorter one after it may still go in.
    if (m_files.size() + item.size() > k_summary_budget / 4) {
        m_cut = true;
    } else {
        m_files += item;
    }
    std::string diff = edits_as_diff(*file.edits);
    // The other three quarters, 691200 bytes. A file's diff goes in complete or not at all, so no
    // hunk is broken off midway, though the file may still be listed above.
    if (m_diff.size() + diff.size() > k_summary_budget / 4 * 3) {
        m_cut = true;
    } else {
        m_diff += diff;
    }
}

std::string GithubSummary::text() const
{
    std::string text = "### git-varn-format\n\n";
    if (m_file_count == 0) {
        return text + "No formatting needed (" + m_formatter + ").\n\n";
    }
    text += needs_formatting_text(m_hunk_count, m_file_count) + " (" + m_formatter + "):\n\n" + m_files +
            "\n" + fenced_block(m_diff, "diff");
    if (m_cut) {
        text += "\nThe lists above are cut short: a job summary holds no more. "
                "`git varn-format --diff` shows all of it.\n";
    }
    return text + "\n";
}

}  // namespace gvf::outcome
