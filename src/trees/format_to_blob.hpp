#pragma once
// Formatting one file's changed ranges into a blob (varn_format_to_blob, split into the start
// of its children and `finish`, so that several files can be under way at once).
//
// The content reader (`git cat-file blob REV:FILE`, only when the content comes from the index
// or a commit), the formatter and `git hash-object -w` are chained by pipes; the content never
// passes through the tool, which reads only the blob id. A `BlobPipeline` starts the three
// children at once and `finish` waits for them and checks their statuses: the hash process
// first, then the formatter, then the reader. Its destructor reaps whatever is still running.

#include "commands/environment.hpp"
#include "commands/process.hpp"
#include "commands/temporary_file.hpp"
#include "discovery/changed_lines.hpp"

#include <optional>
#include <string>
#include <vector>

namespace gvf::trees {

struct BlobRequest {
    const std::string& filename;
    const std::vector<discovery::Range>& line_ranges;
    const std::optional<std::string>& revision;  // absent: working tree; empty: index
    const std::string& binary;
    const std::optional<std::string>& style;
    const commands::Environment* env;            // for the content reader; nullptr: the tool's
};

commands::Command formatter_words(const BlobRequest& request);

// The content reader's object word: the revision, ":" and the file name (":NAME" for the index).
std::string content_object(const std::string& revision, const std::string& filename);

class BlobPipeline {
public:
    // The children's standard error goes to `error_capture` when one is given, else to the
    // tool's own.
    explicit BlobPipeline(const BlobRequest& request, const commands::TemporaryFile* error_capture = nullptr);

    // Waits for all three children and returns the blob id; a failure ends the run. What the
    // children wrote to `error_capture` is shown first.
    std::string finish(const commands::TemporaryFile* error_capture = nullptr);

private:
    std::optional<commands::Process> m_reader;
    std::optional<commands::Process> m_formatter;
    std::optional<commands::Process> m_hash;
};

}  // namespace gvf::trees
