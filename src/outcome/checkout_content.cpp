#include "outcome/checkout_content.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/text.hpp"

#include <cstdlib>

namespace gvf::outcome {

namespace {

constexpr std::size_t k_block = 65536;

[[noreturn]] void cannot_read(const std::string& name)
{
    commands::die("cannot read the formatted content of " + commands::display_name(name));
}

}  // namespace

void CheckoutContent::start()
{
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::pipe();
    spawn.out = commands::StreamSpec::pipe();
    m_batch.emplace(commands::git_command({"cat-file", "--batch", "--filters"}), std::move(spawn));
}

std::size_t CheckoutContent::fill()
{
    if (m_position == m_buffer.size()) {
        m_buffer.resize(k_block);
        m_buffer.resize(commands::read_some(m_batch->output().get(), m_buffer.data(), k_block));
        m_position = 0;
    }
    return m_buffer.size() - m_position;
}

std::string CheckoutContent::read_header_line()
{
    std::string line;
    for (;;) {
        if (fill() == 0) {
            return line;
        }
        std::string_view rest = std::string_view(m_buffer).substr(m_position);
        std::size_t newline = rest.find('\n');
        if (newline != std::string_view::npos) {
            line.append(rest.substr(0, newline));
            m_position += newline + 1;
            return line;
        }
        line.append(rest);
        m_position = m_buffer.size();
    }
}

void CheckoutContent::read(const std::string& blob, const std::string& name, const Sink& sink)
{
    if (name.find('\n') != std::string::npos) {
        commands::SpawnOptions spawn;
        spawn.in = commands::StreamSpec::empty_input();
        spawn.out = commands::StreamSpec::pipe();
        commands::Process single(commands::git_command({"cat-file", "--filters", "--path=" + name, blob}),
                                 std::move(spawn));
        char buffer[k_block];
        while (std::size_t got = commands::read_some(single.output().get(), buffer, sizeof buffer)) {
            sink(std::string_view(buffer, got));
        }
        single.output().close();
        if (single.wait() != 0) {
            cannot_read(name);
        }
        return;
    }
    if (!m_batch) {
        start();
    }
    std::string request = blob + " " + name + "\n";
    if (!commands::write_all(m_batch->input().get(), request)) {
        cannot_read(name);
    }
    // "<id> blob <size>", or "<what> missing".
    std::string header = read_header_line();
    std::vector<std::string_view> fields = commands::split_text(header, ' ');
    if (fields.size() != 3 || fields[1] != "blob") {
        cannot_read(name);
    }
    std::size_t left = std::strtoull(std::string(fields[2]).c_str(), nullptr, 10);
    while (left > 0) {
        if (fill() == 0) {
            cannot_read(name);
        }
        std::size_t take = std::min(left, m_buffer.size() - m_position);
        sink(std::string_view(m_buffer).substr(m_position, take));
        m_position += take;
        left -= take;
    }
    if (fill() == 0 || m_buffer[m_position] != '\n') {
        cannot_read(name);
    }
    ++m_position;
}

}  // namespace gvf::outcome
