/*
 * Asks one Git child for trees by id and turns each answer into entries. `read` writes an id,
 * takes the header line, then takes exactly the announced bytes and hands them to
 * `parse_tree_object`. `read_line` and `read_exactly` share `m_buffer`, because one pipe read may
 * bring more than the part wanted and the rest belongs to the next call. Parsed trees are kept by
 * id, so a repeated id is not sent to Git again.
 */
#include "trees/tree_reader.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/text.hpp"
#include "trees/long_lived_git.hpp"

namespace gvf::trees {

namespace {

constexpr char k_hex_digits[] = "0123456789abcdef";

}  // namespace

// Walks the entries front to back. Empty content gives an empty list, not nothing, since a tree
// without entries has no bytes.
std::optional<std::vector<TreeListingEntry>> parse_tree_object(std::string_view content, std::size_t id_size)
{
    std::vector<TreeListingEntry> entries;
    std::size_t position = 0;
    while (position < content.size()) {
        std::size_t space = content.find(' ', position);
        // A missing space is passed on as `npos`, so the next test catches it together with a
        // missing NUL and an id cut short.
        std::size_t end = space == std::string_view::npos ? space : content.find('\0', space);
        if (end == std::string_view::npos || content.size() - end - 1 < id_size) {
            return std::nullopt;
        }
        // The mode is octal text: "100644" becomes 33188.
        std::optional<std::uint64_t> mode = commands::parse_unsigned(content.substr(position, space - position), 8);
        if (!mode) {
            return std::nullopt;
        }
        TreeListingEntry entry{static_cast<std::uint32_t>(*mode), std::string(content.substr(space + 1, end - space - 1)),
                               {}};
        for (char byte : content.substr(end + 1, id_size)) {
            // A plain `char` may be signed, and a byte above 0x7f would then give a negative
            // index. Byte 0xa7 becomes "a7".
            auto value = static_cast<unsigned char>(byte);
            entry.id += k_hex_digits[value >> 4U];
            entry.id += k_hex_digits[value & 15U];
        }
        entries.push_back(std::move(entry));
        // Steps over the NUL and the raw id: for "100644 a.c" with 20-byte ids the NUL is at 10
        // and the next entry starts at 31.
        position = end + 1 + id_size;
    }
    return entries;
}

TreeReader::TreeReader() : m_process(start_long_lived_git({"cat-file", "--batch"})) {}

std::string TreeReader::read_exactly(std::size_t size)
{
    char block[65536];
    while (m_buffer.size() < size) {
        std::size_t got = commands::read_some(m_process.output().get(), block, sizeof block);
        // Git closed its output early. `finish` goes first so that a failing exit status is what
        // gets reported; the message below is for a child that ended with status 0.
        if (got == 0) {
            finish();
            commands::die(commands::describe_command(m_process.command()) + " ended before it printed every tree");
        }
        m_buffer.append(block, got);
    }
    std::string taken = m_buffer.substr(0, size);
    m_buffer.erase(0, size);
    return taken;
}

std::string TreeReader::read_line()
{
    char block[4096];
    std::size_t end;
    while ((end = m_buffer.find('\n')) == std::string::npos) {
        std::size_t got = commands::read_some(m_process.output().get(), block, sizeof block);
        if (got == 0) {
            finish();
            commands::die(commands::describe_command(m_process.command()) + " ended before it printed every tree");
        }
        m_buffer.append(block, got);
    }
    std::string line = m_buffer.substr(0, end);
    // Drops the newline as well, and leaves whatever followed it for the next read.
    m_buffer.erase(0, end + 1);
    return line;
}

// The reference stays good for the reader's lifetime: nothing is erased from `m_read`, and each
// vector sits behind its own pointer.
const std::vector<TreeListingEntry>& TreeReader::read(const std::string& tree)
{
    if (auto found = m_read.find(tree); found != m_read.end()) {
        return *found->second;
    }
    if (!commands::write_all(m_process.input().get(), tree + "\n")) {
        finish();
        commands::die(commands::describe_command(m_process.command()) + " stopped reading its input");
    }
    // "ID tree SIZE", the content, a newline; or "NAME missing".
    std::string header = read_line();
    std::vector<std::string_view> words = commands::split_text(header, ' ');
    // "NAME missing" has two words and another kind of object has another second word, so both
    // leave `size` empty.
    std::optional<std::uint64_t> size =
        words.size() == 3 && words[1] == "tree" ? commands::parse_unsigned(words[2], 10) : std::nullopt;
    if (!size) {
        commands::die("cannot read the tree " + tree + ": Git answered \"" + header + "\"");
    }
    // The extra byte is the newline after the content; left in the buffer, it would be read as an
    // empty header for the next tree.
    std::string content = read_exactly(*size + 1);
    // Two hexadecimal digits make one raw byte, so 40 digits mean 20-byte ids and 64 mean 32.
    // `tree` must therefore be a full id, not an abbreviation.
    std::optional<std::vector<TreeListingEntry>> entries =
        parse_tree_object(std::string_view(content).substr(0, *size), tree.size() / 2);
    if (!entries) {
        commands::die("cannot read the tree " + tree + ": it is not in the form of a tree");
    }
    auto stored = std::make_unique<std::vector<TreeListingEntry>>(std::move(*entries));
    return *m_read.emplace(tree, std::move(stored)).first->second;
}

void TreeReader::finish()
{
    // The end of its input is what makes the child exit, so this must come before the wait.
    m_process.input().close();
    m_process.output().close();
    if (int status = m_process.wait(); status != 0) {
        commands::die(commands::command_ended(m_process.command(), status));
    }
}

}  // namespace gvf::trees
