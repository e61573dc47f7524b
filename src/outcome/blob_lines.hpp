#pragma once
// Lines of stored blobs, by number: what a report needs of the unformatted content beyond the
// formatter's edits (the line a pure insertion is reported as replacing).
//
// One `git cat-file --batch` serves the whole report; each blob asked for is read whole, one at
// a time. A blob the repository does not hold is a fatal stop.

#include "commands/process.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace gvf::outcome {

class BlobLines {
public:
    BlobLines() = default;

    // The lines `numbers` (counted from 1) of the blob `id`, each with its line end; nothing for a
    // number past the last line.
    std::vector<std::optional<std::string>> lines(const std::string& id, const std::vector<std::size_t>& numbers);

    // Ends the reader and checks how it ended.
    void finish();

private:
    std::string read_blob(const std::string& id);
    bool fill();

    std::optional<commands::Process> m_reader;
    std::string m_buffer;
};

}  // namespace gvf::outcome
