#pragma once
// Formatting one file's changed ranges into a blob, split into the start of its children and
// `finish`, so that several files can be under way at once.
//
// The content reader (`git cat-file blob OBJECT`, only when the content comes from the index or
// a commit), the formatter and `git hash-object -w --path=NAME --stdin` are chained by pipes; the
// content never passes through the tool, which reads only the blob id. A `BlobPipeline` starts
// the three children at once and `finish` waits for them and checks their statuses: the hash
// process first, then the formatter, then the reader. Its destructor reaps whatever is still
// running.

#include "commands/process.hpp"
#include "commands/temporary_file.hpp"
#include "discovery/changed_lines.hpp"
#include "discovery/comparison.hpp"
#include "discovery/formatter.hpp"

#include <optional>
#include <string>

namespace gvf::trees {

// What the pipelines of every file of a run share.
struct PipelineSettings {
    const discovery::Comparison& comparison;  // its side is where the content comes from
    const discovery::Formatter& formatter;
};

class BlobPipeline {
public:
    // The children's standard error goes to `error_capture` when one is given, else to the
    // tool's own.
    BlobPipeline(const discovery::FileRanges& file, const PipelineSettings& settings,
                 const commands::TemporaryFile* error_capture = nullptr);

    // Waits for all three children and returns the blob id; a failure ends the run. What the
    // children wrote to `error_capture` is shown first.
    std::string finish(const commands::TemporaryFile* error_capture = nullptr);

private:
    std::optional<commands::Process> m_reader;
    std::optional<commands::Process> m_formatter;
    std::optional<commands::Process> m_hash;
};

}  // namespace gvf::trees
