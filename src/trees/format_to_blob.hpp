#pragma once
// Formatting one file's changed ranges into a blob.
//
// A `BlobPipeline` starts the formatter for one file at once and is then driven by the
// formatting queue's rounds of waiting until all its input and output have passed, and
// `finish` waits for its children and judges the result. The content reaches the formatter
// one of two ways: in the working-tree mode the formatter reads the file itself (its input is
// empty); otherwise the queue's one `git cat-file --batch` streams it into the formatter's input
// (`content_input` and the `*_content` calls). The formatter's output passes through the tool,
// a buffer at a time, to where it is stored:
//   - a path that Git converts when storing it (see conversion_check.hpp) gets its own
//     `git hash-object -w --path=NAME --stdin`, started with the formatter, whose id the
//     pipeline reads;
//   - any other path's output goes to `output_file`, a file that the queue's one
//     `git hash-object -w --no-filters --stdin-paths` hashes once the pipeline has finished.
// The pipeline owns every descriptor and child of its file; its destructor closes the pipes
// and reaps the children. With `errors` the children's standard error goes to that temporary
// file, to be shown when it is the file's turn; the queue takes it back (`take_errors`) to use it
// again for a later file.

#include "commands/process.hpp"
#include "commands/temporary_file.hpp"
#include "discovery/changed_lines.hpp"
#include "trees/line_count.hpp"
#include "trees/poll_round.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gvf::trees {

struct PipelineStart {
    std::size_t position = 0;  // in `changed_lines`
    std::string name;          // the file's
    commands::Command words;   // the formatter's
    std::span<const discovery::Range> ranges;  // the file's changed lines
    std::string mode_text;     // for the file's index record
    std::optional<std::uint64_t> input_size;  // when known before the content arrives
    bool from_input = false;   // the formatter reads the content from its input
    bool hashed_alone = false; // the path is converted: its own `git hash-object --path`
    commands::Fd output_file;  // otherwise: where the formatted content goes
    std::string output_path;   // its name, for messages
    std::unique_ptr<commands::TemporaryFile> errors;  // none: the tool's own standard error
    commands::ChildStarter* starter = nullptr;        // where the children are started, if not here
};

class BlobPipeline {
public:
    explicit BlobPipeline(PipelineStart start);

    std::size_t position() const { return m_start.position; }
    const std::string& name() const { return m_start.name; }
    const std::string& mode_text() const { return m_start.mode_text; }

    // The content, for a pipeline whose formatter reads its input: the formatter's input
    // (non-blocking), the content's size when it begins, a problem that makes the content
    // unreadable (the file's failure), the formatter's not reading to the end, and the end.
    commands::Fd& content_input();
    void begin_content(std::uint64_t size);
    void took_content(std::string_view bytes) { m_input_lines.add(bytes); }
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
    bool passed() const;

    // Called now and then while the pipeline has not passed: once the formatter has ended, what
    // its output pipe holds is taken and the output ends there, since a child it left behind
    // may hold the pipe open for as long as it runs (its group is ended when the formatter is
    // reaped).
    void notice_formatter_end(std::vector<char>& scratch);

    struct Result {
        std::string failure;  // empty when the file was formatted
        std::string blob;     // the id, when the pipeline hashed the output itself
    };
    // Waits for the children and judges, in this order: content that could not be read, the
    // hash process, the formatter (its status, then its stopping before the end of its input),
    // an empty output for a content that was not empty, and an output too short to be a
    // formatting of its input (see line_count.hpp).
    Result finish();

    // Adds the pipeline's children to `children`, for ending them with others when the run stops.
    void list_children(std::vector<commands::Process*>& children);

    const commands::TemporaryFile* errors() const { return m_errors.get(); }
    std::unique_ptr<commands::TemporaryFile> take_errors() { return std::move(m_errors); }

private:
    commands::Command hash_command() const;
    // Counts a piece of the formatter's output and passes it on (`take_output`).
    void take_formatted(std::string_view output);
    void take_output(std::string_view output);
    void end_output();
    void count_file_lines();

    PipelineStart m_start;
    std::unique_ptr<commands::TemporaryFile> m_errors;
    std::optional<commands::Process> m_formatter;
    std::optional<commands::Process> m_hash;

    bool m_content_pending = false;
    std::string m_content_problem;
    bool m_content_refused = false;
    bool m_formatter_ended = false;
    std::uint64_t m_output_size = 0;
    LineCount m_input_lines;
    LineCount m_output_lines;
    bool m_output_done = false;
    std::string m_pending_output;  // what the hash process's input has not taken yet
    bool m_hash_gone = false;
    std::string m_blob;
    bool m_blob_done = true;

    std::size_t m_output_slot = PollRound::k_none;
    std::size_t m_hash_input_slot = PollRound::k_none;
    std::size_t m_hash_output_slot = PollRound::k_none;
};

}  // namespace gvf::trees
