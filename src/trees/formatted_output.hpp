#pragma once
// A formatter's output on its way to storage, compared with its input on the way.
//
// A formatter that changes nothing prints its input again, and that output needs no blob of its
// own: its id is the input's. So a `FormattedOutput` keeps a copy of the input as it passes to
// the formatter (up to `k_compared_at_most` bytes) and compares the output with it as it
// arrives. Only once the two differ (or the input is too long to keep, or the output runs ahead
// of the input) does it ask `open_file` for the file the output is stored from, writes there
// what had matched, and from then on every further piece. An output that is its input makes no
// file at all, so a run whose formatter changes nothing starts no writer.

#include "commands/fd.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace gvf::trees {

class FormattedOutput {
public:
    static constexpr std::size_t k_compared_at_most = 256 * 1024;

    // `open_file` gives the file for the output and its name, for messages.
    struct File {
        commands::Fd fd;
        std::string path;
    };
    using OpenFile = std::function<File()>;

    FormattedOutput(OpenFile open_file, std::string name);

    void take_input(std::string_view bytes);
    void end_input() { m_input_done = true; }
    void take_output(std::string_view bytes);
    // Ends the output: a file made is complete and closed.
    void end_output();

    // After `end_output`: whether the output was the whole input, byte for byte (no file was made).
    bool same_as_input() const { return m_same; }

private:
    void store_apart();
    void write(std::string_view bytes);

    OpenFile m_open_file;
    std::string m_name;
    // While the output so far is the input's beginning, no file is made and `m_input` holds
    // every input byte so far.
    bool m_matching = true;
    std::string m_input;
    bool m_input_done = false;
    std::uint64_t m_output_size = 0;
    bool m_same = false;
    File m_file;
};

}  // namespace gvf::trees
