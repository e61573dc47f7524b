/*
 * Serves lines of blobs through one running conversation with a Git child process. `lines` calls
 * `read_blob`, which starts the child on first use, writes one id and takes one whole answer out
 * of `m_buffer`, which `fill` tops up from the pipe. Each answer is consumed to its last byte, so
 * the next request begins at a header. `finish` belongs after the last request: it ends the child,
 * and a later `lines` would start another.
 */
#include "outcome/blob_lines.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/text.hpp"
#include "trees/long_lived_git.hpp"

#include <algorithm>

namespace gvf::outcome {

namespace {

const commands::Command k_reader_words = {"git", "cat-file", "--batch"};

}  // namespace

bool BlobLines::fill()
{
    char chunk[65536];
    std::size_t got = commands::read_some(m_reader->output().get(), chunk, sizeof chunk);
    m_buffer.append(chunk, got);
    return got > 0;
}

std::string BlobLines::read_blob(const std::string& id)
{
    if (!m_reader) {
        m_reader.emplace(trees::start_long_lived_git({"cat-file", "--batch"}));
    }
    if (!commands::write_all(m_reader->input().get(), id + "\n")) {
        commands::die(commands::command_failed(k_reader_words));
    }
    std::size_t header_end = 0;
    // A read can stop inside the header or run on into the content, so bytes past the line end
    // stay buffered for the content loop.
    while ((header_end = m_buffer.find('\n')) == std::string::npos) {
        if (!fill()) {
            commands::die(commands::command_failed(k_reader_words));
        }
    }
    std::string header = m_buffer.substr(0, header_end);
    m_buffer.erase(0, header_end + 1);
    // "<id> blob <size>", or "<id> missing".
    std::size_t type_at = header.find(' ');
    std::size_t size_at = type_at == std::string::npos ? type_at : header.find(' ', type_at + 1);
    std::optional<std::uint64_t> size =
        size_at == std::string::npos ? std::nullopt : commands::parse_unsigned(header.substr(size_at + 1), 10);
    // A "<id> missing" header has no second space, so `size` is empty and the first test settles
    // it before the positions are used.
    if (!size || header.compare(type_at + 1, size_at - type_at - 1, "blob") != 0) {
        commands::die("cannot read the blob " + id + ": " + header);
    }
    // One byte more than the size, for the line end Git adds: a 5-byte blob waits for 6 bytes,
    // returns 5 and erases 6.
    while (m_buffer.size() < *size + 1) {
        if (!fill()) {
            commands::die(commands::command_failed(k_reader_words));
        }
    }
    std::string content = m_buffer.substr(0, *size);
    m_buffer.erase(0, *size + 1);
    return content;
}

std::vector<std::optional<std::string>> BlobLines::lines(const std::string& id, const std::vector<std::size_t>& numbers)
{
    std::string content = read_blob(id);
    std::vector<std::optional<std::string>> found(numbers.size());
    std::size_t wanted_last = numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
    std::size_t start = 0;
    for (std::size_t number = 1; number <= wanted_last && start < content.size(); ++number) {
        std::size_t newline = content.find('\n', start);
        std::size_t end = newline == std::string::npos ? content.size() : newline + 1;
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            if (numbers[i] == number) {
                found[i] = content.substr(start, end - start);
            }
        }
        start = end;
    }
    return found;
}

void BlobLines::finish()
{
    if (!m_reader) {
        return;
    }
    // The child exits once its input ends; waiting before this close would block.
    m_reader->input().close();
    if (int status = m_reader->wait(); status != 0) {
        commands::die(commands::command_ended(k_reader_words, status));
    }
    m_reader.reset();
}

}  // namespace gvf::outcome
