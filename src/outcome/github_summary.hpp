#pragma once
// The Markdown job summary of the GitHub format: the files, the number of hunks, and the
// formatter's edits as a diff in a fenced block. A job summary holds about 1 MiB, so the diff is
// cut (and says so) once the summary would pass `k_summary_budget`.

#include "outcome/report.hpp"

#include <cstddef>
#include <string>

namespace gvf::outcome {

constexpr std::size_t k_summary_budget = 900 * 1024;

// The zero-context diff of one file's edits, as Git writes it.
std::string edits_as_diff(const trees::FileEdits& file);

class GithubSummary {
public:
    explicit GithubSummary(std::string formatter);

    void add_file(const ReportFile& file);

    // The whole summary, to append to the file that GITHUB_STEP_SUMMARY names.
    std::string text() const;

private:
    std::string m_formatter;
    std::string m_files;
    std::string m_diff;
    std::size_t m_file_count = 0;
    std::size_t m_hunk_count = 0;
    bool m_cut = false;
};

// "1 hunk in 1 file needs formatting", "3 hunks in 2 files need formatting".
std::string needs_formatting_text(std::size_t hunks, std::size_t files);

}  // namespace gvf::outcome
