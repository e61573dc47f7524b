#pragma once
// The bytes a checkout writes for a blob at a path: Git's smudge filters, `ident`, the working-tree
// encoding and the end-of-line conversion of that path applied.
//
// A path Git does not convert (see trees/conversion_check.hpp) is written as its blob: one
// `git cat-file --batch` serves all of them, asked one blob at a time. A converted path gets a
// `git cat-file --filters --path=NAME BLOB` of its own, read to its end (the batch form of
// `--filters` announces the size of the blob before its conversion, so it cannot serve). The
// content streams to the caller in pieces and is never held whole. A blob Git cannot give ends
// the run naming the file.

#include "commands/process.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gvf::outcome {

class CheckoutContent {
public:
    using Sink = std::function<void(std::string_view piece)>;

    // Hands the content of `blob`, as checked out at `name`, to `sink` piece by piece.
    void read(std::string_view blob, std::string_view name, bool converted, const Sink& sink);

private:
    void read_converted(std::string_view blob, std::string_view name, const Sink& sink);
    std::size_t fill();
    std::string read_header_line();

    std::optional<commands::Process> m_batch;
    std::string m_buffer;
    std::size_t m_position = 0;
};

}  // namespace gvf::outcome
