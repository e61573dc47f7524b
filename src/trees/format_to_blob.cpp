#include "trees/format_to_blob.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/text.hpp"
#include "discovery/formatter.hpp"
#include "trees/pending_input.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace gvf::trees {

namespace {

commands::StreamSpec error_stream(const commands::TemporaryFile* errors)
{
    return errors != nullptr ? commands::StreamSpec::descriptor(errors->duplicate()) : commands::StreamSpec::inherit();
}

void write_to_file(int fd, std::string_view data, const std::string& name, const std::string& path)
{
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            commands::die("cannot write the formatted content of " + name + " to " + path + ": " +
                          std::strerror(errno));
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

BlobPipeline::BlobPipeline(PipelineStart start) : m_start(std::move(start)), m_errors(std::move(m_start.errors))
{
    commands::SpawnOptions formatter;
    formatter.in = m_start.from_input ? commands::StreamSpec::pipe() : commands::StreamSpec::empty_input();
    formatter.out = commands::StreamSpec::pipe();
    formatter.err = error_stream(m_errors.get());
    formatter.missing_message = discovery::missing_formatter_message(m_start.words.front());
    formatter.missing_hint = discovery::missing_formatter_hint();
    formatter.own_group = true;
    formatter.starter = m_start.starter;
    m_formatter.emplace(m_start.words, std::move(formatter));
    if (m_start.from_input) {
        commands::set_nonblocking(m_formatter->input().get());
        m_content_pending = true;
    }
    if (m_start.hashed_alone) {
        commands::SpawnOptions hash;
        hash.in = commands::StreamSpec::pipe();
        hash.out = commands::StreamSpec::pipe();
        hash.err = error_stream(m_errors.get());
        hash.starter = m_start.starter;
        m_hash.emplace(hash_command(), std::move(hash));
        commands::set_nonblocking(m_hash->input().get());
        m_blob_done = false;
    }
}

commands::Command BlobPipeline::hash_command() const
{
    return commands::git_command({"hash-object", "-w", "--path=" + name(), "--stdin"});
}

commands::Fd& BlobPipeline::content_input()
{
    return m_formatter->input();
}

void BlobPipeline::begin_content(std::uint64_t size)
{
    m_start.input_size = size;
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
    m_formatter->input().close();
    m_content_pending = false;
}

void BlobPipeline::add_to(PollRound& round)
{
    m_output_slot = m_hash_input_slot = m_hash_output_slot = PollRound::k_none;
    if (!m_pending_output.empty()) {
        m_hash_input_slot = round.add(m_hash->input().get(), POLLOUT);
    } else if (!m_output_done) {
        m_output_slot = round.add(m_formatter->output().get(), POLLIN);
    }
    if (m_hash && m_hash->output().valid()) {
        m_hash_output_slot = round.add(m_hash->output().get(), POLLIN);
    }
}

void BlobPipeline::handle(const PollRound& round, std::vector<char>& scratch)
{
    if (round.ready(m_hash_input_slot)) {
        take_output({});
    }
    if (round.ready(m_output_slot)) {
        std::size_t got = commands::read_some(m_formatter->output().get(), scratch.data(), scratch.size());
        if (got == 0) {
            end_output();
        } else {
            take_formatted(std::string_view(scratch.data(), got));
        }
    }
    if (round.ready(m_hash_output_slot)) {
        char buffer[256];
        std::size_t got = commands::read_some(m_hash->output().get(), buffer, sizeof buffer);
        if (got == 0) {
            m_hash->output().close();
            m_blob_done = true;
        } else {
            m_blob.append(buffer, got);
        }
    }
}

void BlobPipeline::take_formatted(std::string_view output)
{
    m_output_size += output.size();
    m_output_lines.add(output);
    take_output(output);
}

void BlobPipeline::take_output(std::string_view output)
{
    if (!m_hash) {
        write_to_file(m_start.output_file.get(), output, name(), m_start.output_path);
        return;
    }
    if (m_hash_gone) {
        return;
    }
    std::string_view rest = output;
    if (!m_pending_output.empty()) {
        m_pending_output.append(output);
        rest = m_pending_output;
    }
    std::optional<std::size_t> written = write_available(m_hash->input().get(), rest);
    if (!written) {
        // The hash process has gone; its status tells why. The formatter's output still drains.
        m_hash_gone = true;
        m_pending_output.clear();
        m_hash->input().close();
        return;
    }
    m_pending_output = std::string(rest.substr(*written));
    if (m_pending_output.empty() && m_output_done) {
        m_hash->input().close();
    }
}

void BlobPipeline::end_output()
{
    m_output_done = true;
    m_formatter->output().close();
    if (m_hash) {
        if (m_pending_output.empty()) {
            m_hash->input().close();
        }
    } else {
        m_start.output_file.close();
    }
}

void BlobPipeline::list_children(std::vector<commands::Process*>& children)
{
    for (std::optional<commands::Process>* child : {&m_formatter, &m_hash}) {
        if (child->has_value()) {
            children.push_back(&child->value());
        }
    }
}

void BlobPipeline::count_file_lines()
{
    if (m_start.from_input) {
        return;  // counted as the content passed
    }
    // The formatter read the file itself.
    commands::Fd file(::open(m_start.name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        return;
    }
    char buffer[65536];
    while (std::size_t got = commands::read_some(file.get(), buffer, sizeof buffer)) {
        m_input_lines.add(std::string_view(buffer, got));
    }
}

void BlobPipeline::notice_formatter_end(std::vector<char>& scratch)
{
    if (m_formatter_ended || (m_output_done && !m_content_pending) || !m_formatter->has_ended()) {
        return;
    }
    m_formatter_ended = true;
    if (m_output_done) {
        return;
    }
    int output = m_formatter->output().get();
    commands::set_nonblocking(output);
    while (std::optional<std::size_t> got = commands::read_available(output, scratch.data(), scratch.size())) {
        if (*got == 0) {
            break;
        }
        take_formatted(std::string_view(scratch.data(), *got));
    }
    end_output();
}

bool BlobPipeline::passed() const
{
    return !m_content_pending && m_output_done && m_pending_output.empty() && m_blob_done;
}

BlobPipeline::Result BlobPipeline::finish()
{
    int formatter_status = m_formatter->wait();
    int hash_status = m_hash ? m_hash->wait() : 0;
    Result result;
    count_file_lines();
    if (!m_content_problem.empty()) {
        result.failure = m_content_problem;
    } else if (hash_status != 0) {
        result.failure = commands::command_ended(m_hash->command(), hash_status);
    } else if (formatter_status != 0) {
        result.failure = commands::command_ended(m_formatter->command(), formatter_status);
    } else if (m_content_refused) {
        result.failure = commands::describe_command(m_formatter->command()) + " stopped reading its input before the end";
    } else if (m_output_size == 0 && m_start.input_size.value_or(0) > 0) {
        result.failure = "varn-format printed nothing for " + commands::display_name(name());
    } else if (too_few_lines(m_input_lines.lines(), m_output_lines.lines(), m_start.ranges)) {
        result.failure = "varn-format returned " + commands::display_name(name()) + " with " +
                         std::to_string(m_output_lines.lines()) + " of its " + std::to_string(m_input_lines.lines()) +
                         " lines";
    } else if (m_hash) {
        result.blob = std::string(commands::trim_line_ends(m_blob));
        if (result.blob.empty()) {
            result.failure = commands::describe_command(m_hash->command()) + " printed no object id";
        }
    }
    return result;
}

}  // namespace gvf::trees
