#pragma once
// New contents for working-tree files, written in full before any file is replaced.
//
// `add` writes a file's new content to a temporary file in the target's own directory (so that
// `rename` can move it over the target in one step), with the permission bits a checkout gives
// the entry's mode (0666 or 0777, less the umask). Only when every file has been written does
// `replace_all` move each over its target, so each file is either its old or its new content,
// never a torn mix. A failure while writing replaces nothing: the run stops with
// "no file was changed: cannot write NAME: REASON". Temporary files not moved are removed by the
// destructor, and by the interrupt handler if a signal ends the run.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gvf::outcome {

class PendingWrites {
public:
    PendingWrites() = default;
    ~PendingWrites();
    PendingWrites(const PendingWrites&) = delete;
    PendingWrites& operator=(const PendingWrites&) = delete;

    // `produce` hands the new content of `name` to the given writer piece by piece.
    using Writer = std::function<void(std::string_view piece)>;
    void add(const std::string& name, bool executable, const std::function<void(const Writer&)>& produce);

    // Moves every written file over its target, in the order they were added.
    void replace_all();

    std::size_t size() const { return m_files.size(); }

private:
    struct File {
        std::string target;
        std::string temporary;
        bool moved = false;  // over its target
    };

    void remove_leftovers(const std::string& directory, const std::string& prefix);

    std::vector<File> m_files;
    // The names of other runs' temporary files in each directory written to, read before the
    // first write into it.
    std::unordered_map<std::string, std::vector<std::string>> m_leftovers;
};

}  // namespace gvf::outcome
