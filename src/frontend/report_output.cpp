#include "frontend/report_output.hpp"

#include "discovery/formatter.hpp"
#include "frontend/help.hpp"
#include "outcome/report_run.hpp"

#include <cstdlib>

namespace gvf::frontend {

int print_report(const Options& options, const trees::FormattingRequest& request,
                 const discovery::ChangedLines& changed_lines, const std::optional<trees::FormattedTrees>& trees)
{
    outcome::ReportRequest report;
    report.format = *outcome::parse_report_format(options.report);
    report.header = {std::string(k_version), discovery::formatter_version(request.formatter.binary)};
    const char* summary = std::getenv("GITHUB_STEP_SUMMARY");
    report.summary_path = summary != nullptr ? summary : "";
    outcome::ReportRun run(report);
    if (trees) {
        bool from_input = request.comparison.side != discovery::Side::working_tree;
        run.add_trees(trees->old_tree, trees->new_tree, [&](const std::string& name) {
            std::optional<std::size_t> position = changed_lines.position_of(name);
            if (!position) {
                return commands::Command{request.formatter.binary};
            }
            return discovery::formatting_words(request.formatter, name, changed_lines[*position].ranges, from_input);
        });
    }
    return run.finish();
}

}  // namespace gvf::frontend
