#pragma once
// The one reader of every file content that comes from the index or a commit.
//
// A `ContentReader` keeps one `git cat-file --batch` running (the tool's environment, so that it
// reads the user's repository; it never reads an index) and is asked for objects by id, each for
// the pipeline whose formatter reads it. The answers come in the order asked; the reader streams
// each content into its formatter's input through one bounded buffer, as fast as the formatter
// reads, and then ends that input. A missing object, or one that is no blob, becomes that file's
// failure naming it; a formatter that stops reading is told so, and the rest of its content is
// read and dropped. The reader is driven by the formatting queue's rounds of waiting.

#include "commands/process.hpp"
#include "trees/format_to_blob.hpp"
#include "trees/pending_input.hpp"
#include "trees/poll_round.hpp"

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

namespace gvf::trees {

class ContentReader {
public:
    ContentReader();

    // Asks for the object `id`, to be streamed into `pipeline`'s formatter, which must stay
    // alive until the reader has ended its input.
    void request(std::string_view id, BlobPipeline& pipeline);

    void add_to(PollRound& round);
    void handle(const PollRound& round);

    // Ends the reader's input and checks how it ended; every request must have been served.
    void finish();

    // The reader's child, for ending it with others when the run stops.
    commands::Process& child() { return m_process; }

private:
    enum class Need { nothing, data, room };
    enum class State { header, content, trailer };

    Need advance();
    bool take_header();
    bool fill();
    void end_target();
    [[noreturn]] void fail(const std::string& problem);

    commands::Process m_process;
    PendingInput m_requests;
    std::deque<BlobPipeline*> m_targets;
    State m_state = State::header;
    std::uint64_t m_remaining = 0;
    bool m_dropping = false;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::size_t m_request_slot = PollRound::k_none;
    std::size_t m_output_slot = PollRound::k_none;
    std::size_t m_target_slot = PollRound::k_none;
};

}  // namespace gvf::trees
