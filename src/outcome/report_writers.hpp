#pragma once
// The four report writers behind `make_report_writer` (see report.hpp), one file each.

#include "outcome/report.hpp"

namespace gvf::outcome {

// Workflow commands: one "::error" a hunk, the largest first, then a "::notice" with the count.
std::unique_ptr<ReportWriter> make_github_report(const ReportHeader& header, ReportSink document, ReportSink summary);

// One SARIF 2.1.0 log with a result and a fix a hunk.
std::unique_ptr<ReportWriter> make_sarif_report(const ReportHeader& header, ReportSink document);

// A code-quality report: a JSON array with an issue a hunk.
std::unique_ptr<ReportWriter> make_gitlab_report(const ReportHeader& header, ReportSink document);

// The tool's own JSON document (its schema is in the manual page).
std::unique_ptr<ReportWriter> make_json_report(const ReportHeader& header, ReportSink document);

}  // namespace gvf::outcome
