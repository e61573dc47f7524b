/*
 * Holds back the opening of a file for as long as the output repeats the input. While matching,
 * `m_output_size` is also the place in `m_input` where the next output piece is compared, so input
 * must be reported before the output made from it. `store_apart` ends the matching for good.
 */
#include "trees/formatted_output.hpp"

#include "commands/fatal.hpp"
#include "commands/output.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace gvf::trees {

FormattedOutput::FormattedOutput(OpenFile open_file, std::string name)
    : m_open_file(std::move(open_file)), m_name(std::move(name))
{
}

void FormattedOutput::take_input(std::string_view bytes)
{
    if (!m_matching) {
        return;
    }
    // With 200 KiB kept, a piece of 100 KiB passes the limit of 256 KiB and ends the comparison.
    if (m_input.size() + bytes.size() > k_compared_at_most) {
        // Too long to keep for the comparison: what matched so far goes to the file now.
        store_apart();
        return;
    }
    m_input.append(bytes);
}

void FormattedOutput::take_output(std::string_view bytes)
{
    if (m_matching) {
        // Output beyond the input kept so far counts as a difference, even if later input would
        // have matched.
        bool kept = m_output_size + bytes.size() <= m_input.size();
        if (kept && std::string_view(m_input).substr(m_output_size, bytes.size()) == bytes) {
            m_output_size += bytes.size();
            return;
        }
        store_apart();
    }
    m_output_size += bytes.size();
    write(bytes);
}

void FormattedOutput::end_output()
{
    if (m_matching && m_input_done && m_output_size == m_input.size()) {
        m_same = true;
    } else if (m_matching) {
        // The output is only a beginning of the input.
        store_apart();
    }
    std::string().swap(m_input);
    m_file.fd.close();
}

void FormattedOutput::store_apart()
{
    m_file = m_open_file();
    m_matching = false;
    // The matched output equals this beginning of the input, so it can be written from there; the
    // differing piece follows from `take_output`.
    write(std::string_view(m_input).substr(0, m_output_size));
    // The comparison is over: the input need not be kept.
    std::string().swap(m_input);
}

void FormattedOutput::write(std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(m_file.fd.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            commands::die("cannot write the formatted content of " + commands::display_name(m_name) + " to " +
                          m_file.path + ": " + std::strerror(errno));
        }
        // A write may take only part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace gvf::trees
