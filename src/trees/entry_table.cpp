/*
 * Looks up the mode, object id and stage of a list of paths in the index or in a tree. Each
 * builder reads a Git listing, and `add_record` matches its records by name to positions in
 * `files`. Modes, stages and ids are kept by that position, the ids side by side in one string of
 * equal-width slots.
 */
#include "trees/entry_table.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/text.hpp"
#include "trees/batched_listing.hpp"

namespace gvf::trees {

namespace {

// Up to this many names Git is asked about the names; with more, a listing of everything is
// cheaper than Git's matching of every entry against every name (about the cost of listing a
// whole index or tree for every 80 names).
constexpr std::size_t k_names_asked_at_most = 64;

// Splits "WORD WORD WORD\tNAME" into its three words and the name; false when it has not that shape.
bool split_record(std::string_view record, std::string_view (&words)[3], std::string_view& name)
{
    // The first tab is the separator, as the name may hold tabs of its own.
    std::size_t tab = record.find('\t');
    if (tab == std::string_view::npos) {
        return false;
    }
    name = record.substr(tab + 1);
    std::string_view head = record.substr(0, tab);
    for (std::size_t i = 0; i < 3; ++i) {
        std::size_t space = head.find(' ');
        // The first two words must be followed by a space and the third must not, so "a b" fails
        // at the second word and "a b c d" at the third.
        if ((i < 2) != (space != std::string_view::npos)) {
            return false;
        }
        words[i] = head.substr(0, space);
        head = i < 2 ? head.substr(space + 1) : std::string_view();
    }
    return true;
}

}  // namespace

std::optional<std::uint32_t> parse_mode(std::string_view word)
{
    std::optional<std::uint64_t> mode = commands::parse_unsigned(word, 8);
    if (!mode || *mode > 0177777) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*mode);
}

std::string mode_text(std::uint32_t mode)
{
    std::string digits;
    // Octal digits come out lowest first and are put in front: 33188 gives "0100644". The body
    // runs once even for 0, which gives "00".
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + (mode & 7U)));
        mode >>= 3U;
    } while (mode != 0);
    return "0" + digits;
}

EntryTable::EntryTable(std::size_t count) : m_modes(count, 0), m_stages(count, 0) {}

EntryTable EntryTable::of_index(const discovery::ChangedLines& files)
{
    EntryTable table(files.size());
    NameIndex names(files);
    auto take = [&](std::string_view record) { table.add_record(names, record, Listing::index); };
    if (files.size() <= k_names_asked_at_most) {
        // Literal pathspecs make a name such as "a*" match only itself.
        list_in_batches(commands::git_command({"--literal-pathspecs", "ls-files", "--stage", "-z", "--"}), files, take);
    } else {
        commands::Command everything = commands::git_command({"ls-files", "--stage", "-z"});
        list_records(everything, everything, take);
    }
    return table;
}

EntryTable EntryTable::of_tree(const std::string& tree, const discovery::ChangedLines& files)
{
    EntryTable table(files.size());
    NameIndex names(files);
    auto take = [&](std::string_view record) { table.add_record(names, record, Listing::tree); };
    if (files.size() <= k_names_asked_at_most) {
        list_in_batches(commands::git_command({"--literal-pathspecs", "ls-tree", "-z", tree, "--"}), files, take);
    } else {
        // Without names `ls-tree` shows only the top level, so `-r` is needed to reach files in
        // directories.
        commands::Command everything = commands::git_command({"ls-tree", "-r", "-z", tree});
        list_records(everything, everything, take);
    }
    return table;
}

void EntryTable::add_record(const NameIndex& names, std::string_view record, Listing listing)
{
    std::string_view words[3];
    std::string_view name;
    if (!split_record(record, words, name)) {
        return;
    }
    std::optional<std::size_t> position = names.find(name);
    std::optional<std::uint32_t> mode = parse_mode(words[0]);
    // A full listing also holds paths nobody asked for, which are skipped. The first record of a
    // path wins: `ls-files` lists the stages of a conflict in ascending order, so of 1, 2 and 3
    // stage 1 is kept.
    if (!position || !mode || has_entry(*position)) {
        return;
    }
    // The index lists mode, id and stage; a tree lists mode, type and id, and has no stages.
    if (listing == Listing::index) {
        set(*position, *mode, words[1], words[2] == "0" ? 0 : words[2].front() - '0');
    } else {
        set(*position, *mode, words[2], 0);
    }
}

void EntryTable::set(std::size_t position, std::uint32_t mode, std::string_view id, int stage)
{
    // The first id fixes the slot width, 40 digits for SHA-1, so position 2 starts at 80. Another
    // length would shift every later slot in `replace`, hence the fatal stop below.
    if (m_id_length == 0) {
        m_id_length = id.size();
        m_ids.assign(m_modes.size() * m_id_length, '\0');
    }
    if (id.size() != m_id_length || id.empty()) {
        commands::die("unexpected object id \"" + std::string(id) + "\" in Git's listing");
    }
    m_modes[position] = mode;
    m_stages[position] = static_cast<std::uint8_t>(stage);
    m_ids.replace(position * m_id_length, m_id_length, id);
}

std::string_view EntryTable::object_id(std::size_t position) const
{
    if (!has_entry(position)) {
        return {};
    }
    // The view points into the table's own string and must not outlive it.
    return std::string_view(m_ids).substr(position * m_id_length, m_id_length);
}

}  // namespace gvf::trees
