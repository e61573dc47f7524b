/*
 * Moves object contents from one running Git process to the formatters waiting for them. A request
 * queues the id and its target in the same order, so the front of `m_targets` belongs to the
 * answer being read. `add_to` runs the state machine as far as it can and registers what it then
 * waits for; `handle` moves the bytes that are ready and runs it again. An answer with content
 * passes through header, content and trailer, and `m_begin` to `m_end` marks the bytes read but
 * not yet used.
 */
#include "trees/content_reader.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/text.hpp"
#include "trees/long_lived_git.hpp"

#include <algorithm>
#include <cstring>

namespace gvf::trees {

namespace {

constexpr std::size_t k_buffer_size = 65536;

// Splits at single spaces, so two in a row give an empty word. The words point into `line`, here
// the read buffer, and hold only until `fill` moves its bytes.
std::vector<std::string_view> words_of(std::string_view line)
{
    std::vector<std::string_view> words;
    while (!line.empty()) {
        std::size_t space = line.find(' ');
        words.push_back(line.substr(0, space));
        line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    }
    return words;
}

}  // namespace

ContentReader::ContentReader() : m_process(start_long_lived_git({"cat-file", "--batch"})), m_buffer(k_buffer_size)
{
    // A blocking write could hang both sides: Git stops reading requests while its output pipe is
    // full, and this process would not be emptying it.
    commands::set_nonblocking(m_process.input().get());
}

void ContentReader::request(std::string_view id, BlobPipeline& pipeline)
{
    m_requests.queue(id);
    m_requests.queue("\n");
    m_targets.push_back(&pipeline);
    // Most requests fit at once; the rest waits for room in the next round.
    if (!m_requests.write_to(m_process.input().get())) {
        fail("stopped reading its requests");
    }
}

void ContentReader::fail(const std::string& problem)
{
    // Both pipes close before the wait, since Git could otherwise sit reading or writing and not
    // exit. Its own failure status is reported ahead of `problem`.
    m_process.input().close();
    m_process.output().close();
    int status = m_process.wait();
    if (status != 0) {
        commands::die(commands::command_ended(m_process.command(), status));
    }
    commands::die(commands::describe_command(m_process.command()) + " " + problem);
}

bool ContentReader::take_header()
{
    const char* begin = m_buffer.data() + m_begin;
    const char* newline = static_cast<const char*>(std::memchr(begin, '\n', m_end - m_begin));
    if (newline == nullptr) {
        // Only a line that fills the buffer from its start cannot fit; with `m_begin` above 0,
        // `fill` still gains room by moving the bytes down.
        if (m_begin == 0 && m_end == m_buffer.size()) {
            fail("gave an answer too long to read");
        }
        return false;
    }
    std::string_view line(begin, static_cast<std::size_t>(newline - begin));
    m_begin += line.size() + 1;
    std::vector<std::string_view> words = words_of(line);
    BlobPipeline& target = *m_targets.front();
    // This answer has no content and no trailing line end, so the target ends here and the next
    // header follows directly.
    if (words.size() == 2 && words[1] == "missing") {
        target.refuse_content("cannot read the content of " + commands::display_name(target.name()) + ": object " + std::string(words[0]) +
                              " is missing");
        end_target();
        return true;
    }
    std::optional<std::uint64_t> size = words.size() == 3 ? commands::parse_unsigned(words[2], 10) : std::nullopt;
    if (!size) {
        fail("gave an answer it should not: \"" + std::string(line) + "\"");
    }
    // The content of another kind of object follows its header all the same and must be read past
    // to reach the next answer.
    m_dropping = words[1] != "blob";
    if (m_dropping) {
        target.refuse_content("cannot read the content of " + commands::display_name(target.name()) + ": object " + std::string(words[0]) +
                              " is a " + std::string(words[1]) + ", not a blob");
    } else {
        target.begin_content(*size);
    }
    m_remaining = *size;
    m_state = State::content;
    return true;
}

void ContentReader::end_target()
{
    m_targets.front()->end_content();
    m_targets.pop_front();
    m_state = State::header;
    m_dropping = false;
}

ContentReader::Need ContentReader::advance()
{
    while (!m_targets.empty()) {
        switch (m_state) {
        case State::header:
            if (!take_header()) {
                return Need::data;
            }
            break;
        case State::content: {
            if (m_remaining == 0) {
                m_state = State::trailer;
                break;
            }
            // Stops at the announced size: with 100 bytes buffered and 30 remaining, 30 are taken
            // and the other 70 begin with the trailing line end.
            std::size_t available = static_cast<std::size_t>(
                std::min<std::uint64_t>(m_end - m_begin, m_remaining));
            if (available == 0) {
                return Need::data;
            }
            std::size_t taken = available;
            if (!m_dropping) {
                BlobPipeline& target = *m_targets.front();
                std::optional<std::size_t> written =
                    target.accepts_content()
                        ? write_available(target.content_input().get(), std::string_view(m_buffer.data() + m_begin, available))
                        : std::nullopt;
                // Without a taker, `taken` keeps the whole piece, which is dropped; a count of 0
                // leaves the piece in the buffer until the formatter has room.
                if (!written) {
                    m_targets.front()->content_refused();
                    m_dropping = true;
                } else if (*written == 0) {
                    return Need::room;
                } else {
                    taken = *written;
                    m_targets.front()->took_content(std::string_view(m_buffer.data() + m_begin, taken));
                }
            }
            m_begin += taken;
            m_remaining -= taken;
            break;
        }
        case State::trailer:
            if (m_begin == m_end) {
                return Need::data;
            }
            if (m_buffer[m_begin] != '\n') {
                fail("gave a content longer than it announced");
            }
            ++m_begin;
            end_target();
            break;
        }
    }
    return Need::nothing;
}

bool ContentReader::fill()
{
    if (m_begin == m_end) {
        m_begin = m_end = 0;
    } else if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // There is room to read into: data is asked for only when the buffer is empty or holds a
    // partial header that does not fill it.
    std::size_t got = commands::read_some(m_process.output().get(), m_buffer.data() + m_end, m_buffer.size() - m_end);
    m_end += got;
    return got != 0;
}

void ContentReader::add_to(PollRound& round)
{
    m_request_slot = m_output_slot = m_target_slot = PollRound::k_none;
    Need need = advance();
    // Polled only while requests wait, because an input with room would be ready at once and turn
    // the waiting into a busy loop.
    if (!m_requests.empty() && m_process.input().valid()) {
        m_request_slot = round.add(m_process.input().get(), POLLOUT);
    }
    if (need == Need::data) {
        m_output_slot = round.add(m_process.output().get(), POLLIN);
    } else if (need == Need::room) {
        m_target_slot = round.add(m_targets.front()->content_input().get(), POLLOUT);
    }
}

void ContentReader::handle(const PollRound& round)
{
    if (round.ready(m_request_slot) && !m_requests.write_to(m_process.input().get())) {
        fail("stopped reading its requests");
    }
    if (round.ready(m_output_slot) && !fill()) {
        fail("ended before it had answered every request");
    }
    // Whatever has arrived, or found room, goes on at once.
    advance();
}

void ContentReader::finish()
{
    // Git exits when its input ends, so waiting before this close would not return.
    m_process.input().close();
    m_process.output().close();
    int status = m_process.wait();
    if (status != 0) {
        commands::die(commands::command_ended(m_process.command(), status));
    }
}

}  // namespace gvf::trees
