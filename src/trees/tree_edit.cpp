/*
 * Walks a tree from the top and lists its entries with the changes put in, opening a subdirectory
 * only when a change lies below it. `list` does the walk and notes the changes it has placed;
 * `take` then appends those the walk did not meet.
 */
#include "trees/tree_edit.hpp"

#include <set>

namespace gvf::trees {

namespace {

constexpr std::uint32_t k_directory_mode = 040000;

class Editor {
public:
    Editor(const ReadTree& read, const std::map<std::string, FileChange>& changes) : m_read(read), m_changes(changes)
    {
        for (const auto& [path, change] : changes) {
            // Collects each parent directory: "src/a/b.c" gives "src" and "src/a".
            for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
                m_directories.insert(path.substr(0, slash));
            }
        }
    }

    // The entries of the directory `prefix` ("" at the top, else "DIR/"), whose tree is `tree`.
    void list(const std::string& prefix, const std::string& tree)
    {
        // The recursion calls m_read again while this loop still runs over the returned reference,
        // so `read` must keep earlier results valid and in place.
        for (const TreeListingEntry& entry : m_read(tree)) {
            std::string path = prefix + entry.name;
            // Tested before the directory case, so a change at the path of a directory replaces it
            // whole.
            if (auto change = m_changes.find(path); change != m_changes.end()) {
                m_entries.push_back(EditedEntry{change->second.mode, change->second.id, path});
                m_placed.insert(path);
            } else if (entry.mode == k_directory_mode && m_directories.count(path) != 0) {
                list(path + "/", entry.id);
            } else {
                m_entries.push_back(EditedEntry{entry.mode, entry.id, path});
            }
        }
    }

    // Call once, after `list`: it moves the entries out. Added files come last, so the result is
    // not sorted by path.
    std::vector<EditedEntry> take()
    {
        for (const auto& [path, change] : m_changes) {
            if (m_placed.count(path) == 0) {
                m_entries.push_back(EditedEntry{change.mode, change.id, path});
            }
        }
        return std::move(m_entries);
    }

private:
    const ReadTree& m_read;
    const std::map<std::string, FileChange>& m_changes;
    std::set<std::string> m_directories;  // every directory on a change's path
    std::set<std::string> m_placed;
    std::vector<EditedEntry> m_entries;
};

}  // namespace

std::vector<EditedEntry> edited_entries(const ReadTree& read, const std::string& tree,
                                        const std::map<std::string, FileChange>& changes)
{
    Editor editor(read, changes);
    editor.list("", tree);
    return editor.take();
}

}  // namespace gvf::trees
