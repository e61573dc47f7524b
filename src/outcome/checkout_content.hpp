#pragma once
// The bytes a checkout writes for a blob at a path: Git's smudge filters, `ident`, the working-tree
// encoding and the end-of-line conversion of that path applied.
//
// Each blob gets a `git cat-file --filters --path=NAME BLOB` of its own, read to its end: the
// batch form cannot serve here, since it announces the size of the blob before its conversion.
// The content streams to the caller in pieces and is never held whole. A blob Git cannot give
// ends the run naming the file.

#include <functional>
#include <string>
#include <string_view>

namespace gvf::outcome {

class CheckoutContent {
public:
    using Sink = std::function<void(std::string_view piece)>;

    // Hands the converted content of `blob`, as checked out at `name`, to `sink` piece by piece.
    void read(const std::string& blob, const std::string& name, const Sink& sink);
};

}  // namespace gvf::outcome
