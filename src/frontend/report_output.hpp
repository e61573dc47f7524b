#pragma once
// The front end's side of `--report`: the one document of a run, from the formatted trees (or,
// with nothing to format, the empty report), with this tool's version, the formatter's answer
// to `--version`, and for each file the words that formatted it. The status is `--diff`'s: 1
// when any file needs formatting, else 0.

#include "discovery/changed_lines.hpp"
#include "frontend/options.hpp"
#include "trees/formatting_run.hpp"

#include <optional>
#include <string>
#include <vector>

namespace gvf::frontend {

int print_report(const Options& options, const trees::FormattingRequest& request,
                 const discovery::ChangedLines& changed_lines, const std::optional<trees::FormattedTrees>& trees);

// The one document of a run that formats several commits: each commit's formatted trees, its
// entries carrying the commit.
struct CommitReport {
    std::string commit;
    trees::FormattedTrees trees;
    const discovery::ChangedLines* changed_lines;  // the commit's candidates and their ranges
};
int print_commit_reports(const Options& options, const discovery::Formatter& formatter,
                         const std::vector<CommitReport>& commits);

}  // namespace gvf::frontend
