#pragma once
// A content handed over in pieces and stored as a blob.
//
// One `git hash-object -w --stdin` a content: with a path, the path's clean conversion applied
// (as `git add` stores it); without, the bytes exactly as given (`--no-filters`). Its standard
// input is the pipe `write` feeds; `finish` closes it and returns the id. A failure of Git ends
// the run.

#include "commands/process.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace gvf::outcome {

class StoredContent {
public:
    explicit StoredContent(std::optional<std::string_view> path = std::nullopt);

    void write(std::string_view piece);
    std::string finish();

private:
    commands::Process m_hash;
};

}  // namespace gvf::outcome
