/*
 * Writes nested trees through one running `git mktree` child, from a flat list of entries with
 * full paths. `make` sorts indices of the entries by path, and `make_directory` takes one
 * directory at a time, recursing into subdirectories first because a parent's record needs the
 * subtree's id. `write_batch` sends one directory's records and waits for the id that answers
 * them. `finish` must be called after the last tree to check how the child ended.
 */
#include "trees/tree_maker.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/process.hpp"
#include "commands/text.hpp"
#include "trees/long_lived_git.hpp"

#include <algorithm>
#include <numeric>
#include <sys/stat.h>
#include <vector>

namespace gvf::trees {

namespace {

constexpr std::uint32_t k_directory_mode = 040000;

constexpr std::uint32_t k_submodule_mode = 0160000;

std::string_view type_of(std::uint32_t mode)
{
    if (mode == k_directory_mode) {
        return "tree";
    }
    return mode == k_submodule_mode ? "commit" : "blob";
}

// One record of the -z form: "MODE TYPE ID\tNAME" and its NUL.
void add_record(std::string& records, std::uint32_t mode, std::string_view type, std::string_view id,
                std::string_view name)
{
    records += mode_word(mode);
    records += ' ';
    records += type;
    records += ' ';
    records += id;
    records += '\t';
    records += name;
    records.push_back('\0');
}

}  // namespace

// Octal digits without a leading zero, taken from the lowest three bits up: 040000 gives "40000".
// The loop runs at least once, so 0 gives "0".
std::string mode_word(std::uint32_t mode)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + (mode & 7U)));
        mode >>= 3U;
    } while (mode != 0);
    return digits;
}

// Git trees know two modes for regular files, chosen here by the owner's execute bit: 0100664
// becomes 0100644 and 0100775 becomes 0100755. Links, directories and submodules keep their mode.
std::uint32_t tree_mode(std::uint32_t mode)
{
    if (S_ISREG(mode)) {
        return (mode & S_IXUSR) != 0 ? 0100755 : 0100644;
    }
    return mode;
}

TreeMaker::TreeMaker() : m_process(start_long_lived_git({"mktree", "--batch", "-z"})), m_ids(m_process.output().get(), '\n')
{
}

std::string TreeMaker::write_batch(const std::string& records)
{
    // An empty record ends the batch; Git answers with the tree's id on a line of its own.
    std::string batch = records;
    batch.push_back('\0');
    if (!commands::write_all(m_process.input().get(), batch)) {
        // `finish` ends the run itself when the child failed, reporting its exit status; the more
        // general message is for a child that ended with status 0.
        finish();
        commands::die(commands::describe_command(m_process.command()) + " stopped reading its input");
    }
    for (;;) {
        if (std::optional<std::string_view> id = m_ids.next()) {
            return std::string(*id);
        }
        if (!m_ids.fill()) {
            finish();
            commands::die(commands::describe_command(m_process.command()) + " ended before it named every tree");
        }
    }
}

// `sorted` holds the indices of the entries below one directory, and `prefix_length` is the length
// of that directory's path with its slash, 0 at the top. For "a.c", "src/x.c" and "src/y/z.c", the
// first is recorded directly and the other two go into a call with prefix length 4, which in turn
// makes "src/y/" with length 6.
std::string TreeMaker::make_directory(std::span<const std::uint32_t> sorted, std::size_t prefix_length,
                                      const EntryAt& entry_at)
{
    std::string records;
    for (std::size_t i = 0; i < sorted.size();) {
        TreeEntry entry = entry_at(sorted[i]);
        std::string_view rest = entry.path.substr(prefix_length);
        std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) {
            add_record(records, tree_mode(entry.mode), type_of(entry.mode), entry.id, rest);
            ++i;
            continue;
        }
        // The paths below one directory sort next to each other.
        std::string directory(entry.path.substr(0, prefix_length + slash + 1));
        std::size_t end = i + 1;
        while (end < sorted.size() && entry_at(sorted[end]).path.starts_with(directory)) {
            ++end;
        }
        std::string subtree = make_directory(sorted.subspan(i, end - i), directory.size(), entry_at);
        add_record(records, k_directory_mode, "tree", subtree, rest.substr(0, slash));
        i = end;
    }
    // Sent only now, when every subtree has its id: the batches of parent and child would
    // otherwise mix in the one pipe.
    return write_batch(records);
}

// Sorts indices, not entries, so `entry_at` must give the same entry for an index each time. A
// count of 0 sends only the closing NUL and gives the empty tree.
std::string TreeMaker::make(std::size_t count, const EntryAt& entry_at)
{
    std::vector<std::uint32_t> sorted(count);
    std::iota(sorted.begin(), sorted.end(), 0U);
    std::sort(sorted.begin(), sorted.end(),
              [&](std::uint32_t left, std::uint32_t right) { return entry_at(left).path < entry_at(right).path; });
    return make_directory(sorted, 0, entry_at);
}

void TreeMaker::finish()
{
    // Closing the input lets the child see the end and exit; waiting before that would hang.
    m_process.input().close();
    m_process.output().close();
    if (int status = m_process.wait(); status != 0) {
        commands::die(commands::command_ended(m_process.command(), status));
    }
}

std::string make_tree(std::size_t count, const EntryAt& entry_at)
{
    TreeMaker maker;
    std::string tree = maker.make(count, entry_at);
    maker.finish();
    return tree;
}

}  // namespace gvf::trees
