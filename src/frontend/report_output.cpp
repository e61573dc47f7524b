/*
 * Gathers the formatted trees of a run into one `ReportRun` and returns the result of its `finish`
 * as the exit status. Both entry points share the request built from the options and the callback
 * that finds a file's formatting words; they differ in adding at most one pair of trees or one
 * pair per commit.
 */
#include "frontend/report_output.hpp"

#include "discovery/formatter.hpp"
#include "frontend/help.hpp"
#include "outcome/report_run.hpp"

#include <cstdlib>

namespace gvf::frontend {

namespace {

outcome::ReportRequest report_request(const Options& options, const discovery::Formatter& formatter)
{
    outcome::ReportRequest report;
    // `options.report` must already name a format that parses, since the result is dereferenced
    // unchecked.
    report.format = *outcome::parse_report_format(options.report);
    report.header = {std::string(k_version), discovery::formatter_version(formatter.binary)};
    const char* summary = std::getenv("GITHUB_STEP_SUMMARY");
    // An unset variable gives a null pointer, from which no string may be built, so it becomes an
    // empty path.
    report.summary_path = summary != nullptr ? summary : "";
    return report;
}

// The words that formatted each file of `changed_lines`: in every mode the formatting queue hands
// the formatter the content on its standard input, with the name after --assume-filename.
outcome::FormatterWordsOf words_of(const discovery::Formatter& formatter, const discovery::ChangedLines& changed_lines)
{
    // Captured by reference: the formatter and the changed lines must outlive every call of this
    // callback.
    return [&formatter, &changed_lines](const std::string& name) {
        std::optional<std::size_t> position = changed_lines.position_of(name);
        if (!position) {
            return commands::Command{formatter.binary};
        }
        return discovery::formatting_words(formatter, name, changed_lines[*position].ranges, true);
    };
}

}  // namespace

int print_report(const Options& options, const trees::FormattingRequest& request,
                 const discovery::ChangedLines& changed_lines, const std::optional<trees::FormattedTrees>& trees)
{
    outcome::ReportRun run(report_request(options, request.formatter));
    if (trees) {
        run.add_trees(trees->old_tree, trees->new_tree, words_of(request.formatter, changed_lines));
    }
    return run.finish();
}

int print_commit_reports(const Options& options, const discovery::Formatter& formatter,
                         const std::vector<CommitReport>& commits)
{
    outcome::ReportRun run(report_request(options, formatter));
    // One run spans the loop, so the commits share a document; each `changed_lines` must be
    // non-null.
    for (const CommitReport& commit : commits) {
        run.add_trees(commit.trees.old_tree, commit.trees.new_tree, words_of(formatter, *commit.changed_lines),
                      commit.commit);
    }
    return run.finish();
}

}  // namespace gvf::frontend
