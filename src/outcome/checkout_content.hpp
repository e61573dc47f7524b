#pragma once
// The bytes a checkout writes for a blob at a path: Git's smudge filters, `ident`, the working-tree
// encoding and the end-of-line conversion of that path applied.
//
// One `git cat-file --batch --filters` serves the whole run, asked one blob at a time; its answer
// streams to the caller in pieces and is never held whole. A name holding a newline, which that
// listing cannot carry, gets a `git cat-file --filters --path=NAME BLOB` of its own. A blob Git
// cannot give ends the run naming the file.

#include "commands/process.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gvf::outcome {

class CheckoutContent {
public:
    using Sink = std::function<void(std::string_view piece)>;

    // Hands the converted content of `blob`, as checked out at `name`, to `sink` piece by piece.
    void read(const std::string& blob, const std::string& name, const Sink& sink);

private:
    void start();
    std::size_t fill();
    std::string read_header_line();

    std::optional<commands::Process> m_batch;
    std::string m_buffer;
    std::size_t m_position = 0;
};

}  // namespace gvf::outcome
