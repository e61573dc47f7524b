#pragma once
// The one writer of the formatted blobs.
//
// A `BlobHasher` keeps one `git hash-object -w --no-filters --stdin-paths` running (the tool's
// environment) and a scratch directory in the repository directory for the files it hashes. A
// pipeline writes its formatted content to `create_file(position)`; once the file is complete,
// `submit` hands its name to Git, and the id comes back through `take_result`, in the order
// submitted, after which the file is removed. The content is stored as it is: it is the
// formatting of a content in the form Git stores, so no conversion applies to it. The hasher is
// driven by the formatting queue's rounds of waiting.

#include "commands/process.hpp"
#include "trees/pending_input.hpp"
#include "trees/poll_round.hpp"
#include "trees/record_reader.hpp"
#include "trees/scratch_directory.hpp"

#include <deque>
#include <optional>
#include <string>

namespace gvf::trees {

class BlobHasher {
public:
    BlobHasher();

    // A new file for the formatted content of the candidate at `position`, and its name.
    commands::Fd create_file(std::size_t position) const;
    std::string file_path(std::size_t position) const { return m_directory.file_path(position); }

    // Hashes the complete file of `position`.
    void submit(std::size_t position);
    bool idle() const { return m_outstanding.empty(); }

    void add_to(PollRound& round);
    void handle(const PollRound& round);

    struct Result {
        std::size_t position;
        std::string blob;
    };
    std::optional<Result> take_result();

    // Ends the input and checks how Git ended; every file must have been hashed.
    void finish();

    // The writer's child, for ending it with others when the run stops.
    commands::Process& child() { return m_process; }

private:
    [[noreturn]] void fail();

    ScratchDirectory m_directory;
    commands::Process m_process;
    PendingInput m_paths;
    RecordReader m_ids;
    std::deque<Result> m_outstanding;
    std::deque<Result> m_results;
    std::size_t m_input_slot = PollRound::k_none;
    std::size_t m_output_slot = PollRound::k_none;
};

}  // namespace gvf::trees
