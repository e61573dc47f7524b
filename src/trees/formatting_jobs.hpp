#pragma once
// Formatting many versions of files in one go: the files that the commits of a branch changed,
// each with the content and the changed ranges of its own commit.
//
// A job is a path, the id and mode of the content to format, and its changed ranges. A job
// identical to an earlier one (the same path, content and ranges) is formatted once and both get
// its result. The others run through one formatting queue (see formatting_queue.hpp), up to
// `jobs` files at a time, the versions of one path side by side like any other files, so that
// the run starts its content reader and blob writer once however many commits changed a path.
// The contents come through the queue's content reader by their ids; a failing job ends the run
// as a failing file of any run does. Runs at the top level.

#include "discovery/changed_lines.hpp"
#include "discovery/formatter.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace gvf::trees {

struct FormattingJob {
    std::string path;
    std::string blob;
    std::uint32_t mode = 0;
    std::vector<discovery::Range> ranges;
};

struct JobSettings {
    discovery::Formatter formatter;
    int jobs = 1;
    int verbosity = 0;
};

// The formatted blob of each job, in job order.
std::vector<std::string> format_jobs(const std::vector<FormattingJob>& jobs, const JobSettings& settings);

}  // namespace gvf::trees
