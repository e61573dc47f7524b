/*
 * Streams a blob's content to a sink by one of two routes. A converted path gets its own process
 * in `read_converted`, read until its output ends; the others share `m_batch`, started on first
 * need, where the announced size marks the end. On the shared route, `fill` and `read_header_line`
 * work on `m_buffer` and `m_position`, and each `read` must consume its answer completely, or the
 * next one would take leftover content for a header.
 */
#include "outcome/checkout_content.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/text.hpp"

#include <algorithm>

namespace gvf::outcome {

namespace {

constexpr std::size_t k_block = 65536;

[[noreturn]] void cannot_read(std::string_view name)
{
    commands::die("cannot read the formatted content of " + commands::display_name(name));
}

}  // namespace

void CheckoutContent::read_converted(std::string_view blob, std::string_view name, const Sink& sink)
{
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::empty_input();
    spawn.out = commands::StreamSpec::pipe();
    commands::Process reader(commands::git_command({"cat-file", "--filters", "--path=" + std::string(name), blob}),
                             std::move(spawn));
    char buffer[k_block];
    while (std::size_t got = commands::read_some(reader.output().get(), buffer, sizeof buffer)) {
        sink(std::string_view(buffer, got));
    }
    reader.output().close();
    // The exit status comes after the content, so the sink may already hold pieces of a file when
    // the run stops here.
    if (reader.wait() != 0) {
        cannot_read(name);
    }
}

std::size_t CheckoutContent::fill()
{
    // Reads only when all buffered bytes are used up, so unread ones are not overwritten. A result
    // of 0 therefore means the end of the stream.
    if (m_position == m_buffer.size()) {
        m_buffer.resize(k_block);
        // Shrinks the buffer to what arrived, since its size marks the end of the valid bytes.
        m_buffer.resize(commands::read_some(m_batch->output().get(), m_buffer.data(), k_block));
        m_position = 0;
    }
    return m_buffer.size() - m_position;
}

std::string CheckoutContent::read_header_line()
{
    std::string line;
    while (fill() != 0) {
        std::string_view rest = std::string_view(m_buffer).substr(m_position);
        std::size_t newline = rest.find('\n');
        if (newline != std::string_view::npos) {
            line.append(rest.substr(0, newline));
            m_position += newline + 1;
            return line;
        }
        // The header can straddle two reads: its first part is kept in `line` and the buffer
        // marked as used, so that `fill` fetches the rest.
        line.append(rest);
        m_position = m_buffer.size();
    }
    return line;
}

void CheckoutContent::read(std::string_view blob, std::string_view name, bool converted, const Sink& sink)
{
    if (converted) {
        read_converted(blob, name, sink);
        return;
    }
    if (!m_batch) {
        commands::SpawnOptions spawn;
        spawn.in = commands::StreamSpec::pipe();
        spawn.out = commands::StreamSpec::pipe();
        m_batch.emplace(commands::git_command({"cat-file", "--batch"}), std::move(spawn));
    }
    if (!commands::write_all(m_batch->input().get(), std::string(blob) + "\n")) {
        cannot_read(name);
    }
    // "<id> blob <size>", or "<id> missing".
    std::vector<std::string_view> fields;
    std::string header = read_header_line();
    fields = commands::split_text(header, ' ');
    std::optional<std::uint64_t> size = fields.size() == 3 && fields[1] == "blob"
                                            ? commands::parse_unsigned(fields[2], 10)
                                            : std::nullopt;
    // A missing blob gives two fields and an object of another type a different word, so both end
    // up here.
    if (!size) {
        cannot_read(name);
    }
    for (std::uint64_t left = *size; left > 0;) {
        if (fill() == 0) {
            cannot_read(name);
        }
        // Stops at the blob's end even when more is buffered: with 10 bytes left and 30 unread,
        // the sink gets 10 and 20 stay.
        std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, m_buffer.size() - m_position));
        sink(std::string_view(m_buffer).substr(m_position, take));
        m_position += take;
        left -= take;
    }
    // Git ends each content with a line end that is not part of the blob. An empty blob has one
    // too, and finding it confirms that the stream is still in step.
    if (fill() == 0 || m_buffer[m_position] != '\n') {
        cannot_read(name);
    }
    ++m_position;
}

}  // namespace gvf::outcome
