#pragma once
// Formatting one file's changed ranges.
//
// A `BlobPipeline` starts the formatter for one file at once and is then driven by the
// formatting queue's rounds of waiting until all its input and output have passed, and
// `finish` waits for the formatter and judges the result. The content is the object the diff
// named for the file, in the form Git stores it (its clean form: no smudge filter, `ident`,
// working-tree encoding or end-of-line conversion applied), in every mode: the queue's one
// `git cat-file --batch` streams it into the formatter's input (`content_input` and the
// `*_content` calls), and the formatter is told the file's name (`--assume-filename`). The
// formatter's output passes through the tool, a buffer at a time, into a `FormattedOutput`,
// which makes a file for the queue's one blob writer only when the output is not the input.
// The pipeline owns the formatter and its pipes; its destructor closes the pipes and reaps it.
// With `errors` the formatter's standard error goes to that temporary file, to be shown when it
// is the file's turn; the queue takes it back (`take_errors`) to use it again for a later file.

#include "commands/process.hpp"
#include "commands/temporary_file.hpp"
#include "discovery/changed_lines.hpp"
#include "trees/formatted_output.hpp"
#include "trees/line_count.hpp"
#include "trees/poll_round.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace gvf::trees {

struct PipelineStart {
    std::size_t position = 0;  // in `changed_lines`
    std::string name;          // the file's
    commands::Command words;   // the formatter's
    std::span<const discovery::Range> ranges;  // the file's changed lines
    FormattedOutput::OpenFile open_output;     // the file an output that differs is stored from
    std::unique_ptr<commands::TemporaryFile> errors;  // none: the tool's own standard error
    commands::ChildStarter* starter = nullptr;        // where the children are started, if not here
};

class BlobPipeline {
public:
    explicit BlobPipeline(PipelineStart start);

    std::size_t position() const { return m_start.position; }
    const std::string& name() const { return m_start.name; }

    // The content: the formatter's input (non-blocking), the content's size when it begins, each
    // piece as the formatter's input takes it, a problem that makes the content unreadable (the
    // file's failure), the formatter's not reading to the end, and the end.
    commands::Fd& content_input();
    void begin_content(std::uint64_t size) { m_input_size = size; }
    void took_content(std::string_view bytes);
    void refuse_content(std::string problem);
    void content_refused();
    void end_content();
    // False once the formatter has ended: the rest of the content is nobody's to read.
    bool accepts_content() const { return !m_formatter_ended; }

    // One round of waiting: what the pipeline waits for, and what it does when that is ready.
    // `scratch` is a buffer the queue lends for the output on its way through.
    void add_to(PollRound& round);
    void handle(const PollRound& round, std::vector<char>& scratch);

    // Whether all input and output have passed, so that `finish` will not wait long.
    bool passed() const { return !m_content_pending && m_output_done; }

    // Called now and then while the pipeline has not passed: once the formatter has ended, what
    // its output pipe holds is taken and the output ends there, since a child it left behind
    // may hold the pipe open for as long as it runs (its group is ended when the formatter is
    // reaped).
    void notice_formatter_end(std::vector<char>& scratch);

    struct Result {
        std::string failure;     // empty when the file was formatted
        bool unchanged = false;  // the output is the content: no file was made for it
    };
    // Waits for the formatter and judges, in this order: content that could not be read, the
    // formatter (its status, then its stopping before the end of its input), an empty output
    // for a content that was not empty, and an output too short to be a formatting of its input
    // (see line_count.hpp).
    Result finish();

    // Adds the pipeline's children to `children`, for ending them with others when the run stops.
    void list_children(std::vector<commands::Process*>& children);

    const commands::TemporaryFile* errors() const { return m_errors.get(); }
    std::unique_ptr<commands::TemporaryFile> take_errors() { return std::move(m_errors); }

private:
    // Counts a piece of the formatter's output and passes it on.
    void take_formatted(std::string_view output);
    void end_output();

    PipelineStart m_start;
    std::unique_ptr<commands::TemporaryFile> m_errors;
    std::optional<commands::Process> m_formatter;
    FormattedOutput m_output;

    bool m_content_pending = true;
    std::string m_content_problem;
    bool m_content_refused = false;
    bool m_formatter_ended = false;
    std::uint64_t m_input_size = 0;
    std::uint64_t m_output_size = 0;
    LineCount m_input_lines;
    LineCount m_output_lines;
    bool m_output_done = false;
    std::size_t m_output_slot = PollRound::k_none;
};

}  // namespace gvf::trees
