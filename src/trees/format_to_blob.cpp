/*
 * Runs one formatter process between two pipes and judges what came back. Content is reported
 * piece by piece through `took_content`, which feeds both the line count and the comparison in
 * `m_output`; the formatter's output takes the matching path through `take_formatted`. The two
 * directions end separately, by `end_content` and `end_output`, and `finish` belongs after both,
 * because its verdict rests on the complete counts.
 */
#include "trees/format_to_blob.hpp"

#include "commands/fatal.hpp"
#include "commands/output.hpp"
#include "commands/text.hpp"
#include "discovery/formatter.hpp"

namespace gvf::trees {

// `m_start` is declared first in the class, so it is built before the members that move parts out
// of it. The name and the command words stay in it for later use.
BlobPipeline::BlobPipeline(PipelineStart start)
    : m_start(std::move(start)),
      m_errors(std::move(m_start.errors)),
      m_output(std::move(m_start.open_output), m_start.name)
{
    commands::SpawnOptions formatter;
    formatter.in = commands::StreamSpec::pipe();
    formatter.out = commands::StreamSpec::pipe();
    formatter.err = m_errors ? commands::StreamSpec::descriptor(m_errors->duplicate()) : commands::StreamSpec::inherit();
    formatter.missing_message = discovery::missing_formatter_message(m_start.words.front());
    formatter.missing_hint = discovery::missing_formatter_hint();
    formatter.own_group = true;
    formatter.starter = m_start.starter;
    m_formatter.emplace(m_start.words, std::move(formatter));
    // A blocking write to a full input pipe could stall for good: the formatter may itself be
    // waiting for its output to be read.
    commands::set_nonblocking(m_formatter->input().get());
}

commands::Fd& BlobPipeline::content_input()
{
    return m_formatter->input();
}

void BlobPipeline::took_content(std::string_view bytes)
{
    m_input_lines.add(bytes);
    m_output.take_input(bytes);
}

void BlobPipeline::refuse_content(std::string problem)
{
    m_content_problem = std::move(problem);
}

void BlobPipeline::content_refused()
{
    m_content_refused = true;
}

void BlobPipeline::end_content()
{
    // Closing the pipe is what shows the formatter the end of its input; `end_input` lets the
    // comparison count the kept input as whole.
    m_formatter->input().close();
    m_output.end_input();
    m_content_pending = false;
}

void BlobPipeline::add_to(PollRound& round)
{
    // The slot belongs to this round alone, so `handle` must get the round that `add_to` was last
    // called with.
    m_output_slot = m_output_done ? PollRound::k_none : round.add(m_formatter->output().get(), POLLIN);
}

void BlobPipeline::handle(const PollRound& round, std::vector<char>& scratch)
{
    if (!round.ready(m_output_slot)) {
        return;
    }
    std::size_t got = commands::read_some(m_formatter->output().get(), scratch.data(), scratch.size());
    if (got == 0) {
        end_output();
    } else {
        take_formatted(std::string_view(scratch.data(), got));
    }
}

void BlobPipeline::take_formatted(std::string_view output)
{
    m_output_size += output.size();
    m_output_lines.add(output);
    m_output.take_output(output);
}

void BlobPipeline::end_output()
{
    m_output_done = true;
    m_formatter->output().close();
    m_output.end_output();
}

void BlobPipeline::list_children(std::vector<commands::Process*>& children)
{
    if (m_formatter) {
        children.push_back(&*m_formatter);
    }
}

void BlobPipeline::notice_formatter_end(std::vector<char>& scratch)
{
    // Nothing is left to do once both directions have passed. With the output done but content
    // still pending, the end must still be noted, so that `accepts_content` turns false.
    if (m_formatter_ended || (m_output_done && !m_content_pending) || !m_formatter->has_ended()) {
        return;
    }
    m_formatter_ended = true;
    if (m_output_done) {
        return;
    }
    int output = m_formatter->output().get();
    // Another process may still hold the pipe's write end, and a blocking read would then wait for
    // it after the last byte.
    commands::set_nonblocking(output);
    while (std::optional<std::size_t> got = commands::read_available(output, scratch.data(), scratch.size())) {
        if (*got == 0) {
            break;
        }
        take_formatted(std::string_view(scratch.data(), *got));
    }
    end_output();
}

BlobPipeline::Result BlobPipeline::finish()
{
    int formatter_status = m_formatter->wait();
    Result result;
    if (!m_content_problem.empty()) {
        result.failure = m_content_problem;
    } else if (formatter_status != 0) {
        result.failure = commands::command_ended(m_formatter->command(), formatter_status);
    } else if (m_content_refused) {
        // A formatter that exits with 0 without reading everything still fails the file, since its
        // output cannot reflect the whole content.
        result.failure = commands::describe_command(m_formatter->command()) + " stopped reading its input before the end";
    } else if (m_output_size == 0 && m_input_size > 0) {
        // `m_input_size` is the size announced by `begin_content`, so an empty file with empty
        // output is no failure here.
        result.failure = "varn-format printed nothing for " + commands::display_name(name());
    } else if (too_few_lines(m_input_lines.lines(), m_output_lines.lines(), m_start.ranges)) {
        result.failure = "varn-format returned " + commands::display_name(name()) + " with " +
                         std::to_string(m_output_lines.lines()) + " of its " + std::to_string(m_input_lines.lines()) +
                         " lines";
    } else {
        result.unchanged = m_output.same_as_input();
    }
    return result;
}

}  // namespace gvf::trees
