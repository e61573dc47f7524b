/*
 * Answers what mode a file has from one of three sources, chosen by the factory that built the
 * object. A tree is listed once, up front, into a map from name to the text before the tab; the
 * index and the file system are asked at each lookup. All three end in the same octal form.
 */
#include "trees/file_modes.hpp"

#include "commands/argument_batches.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace gvf::trees {

namespace {

// Takes the lowest three bits first and puts each digit in front: 420 gives 4, 4, 6 and so "0644".
// The loop runs once even for 0, which gives "00".
std::string octal_mode_text(unsigned long mode)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + (mode & 7U)));
        mode >>= 3U;
    } while (mode != 0);
    return "0" + digits;
}

}  // namespace

// Takes the first word between blanks, so "100644 blob ..." gives "0100644". A word with any
// character but 0 to 7 counts as no mode.
std::optional<std::string> mode_text_of_entry(std::string_view entry)
{
    std::size_t start = 0;
    while (start < entry.size() && std::strchr(" \t\n\r", entry[start]) != nullptr) {
        ++start;
    }
    std::size_t end = start;
    while (end < entry.size() && std::strchr(" \t\n\r", entry[end]) == nullptr) {
        ++end;
    }
    std::string_view word = entry.substr(start, end - start);
    if (word.empty() || word.find_first_not_of("01234567") != std::string_view::npos) {
        return std::nullopt;
    }
    return octal_mode_text(std::stoul(std::string(word), nullptr, 8));
}

FileModes FileModes::of_working_tree()
{
    return FileModes();
}

FileModes FileModes::of_index(const StagedEntries& staged)
{
    FileModes modes;
    modes.m_source = Source::index;
    modes.m_staged = &staged;
    return modes;
}

FileModes FileModes::of_tree(const std::string& tree, const std::vector<std::string>& filenames)
{
    FileModes modes;
    modes.m_source = Source::tree;
    commands::Command base = commands::git_command({"--literal-pathspecs", "ls-tree", "-z", tree, "--"});
    for (const std::string& listing : commands::run_in_batches(base, filenames, {}, false)) {
        modes.add_tree_listing(listing);
    }
    return modes;
}

void FileModes::add_tree_listing(std::string_view listing)
{
    for (std::string_view entry : commands::split_text(listing, '\0')) {
        std::size_t tab = entry.find('\t');
        if (tab != std::string_view::npos) {
            // Splitting at the first tab keeps later tabs in the name. `try_emplace` keeps the
            // first entry when a name comes twice.
            m_tree_modes.try_emplace(std::string(entry.substr(tab + 1)), entry.substr(0, tab));
        }
    }
}

std::optional<std::string> FileModes::find_mode_text(const std::string& filename, std::string& problem) const
{
    std::optional<std::string> text;
    switch (m_source) {
    case Source::working_tree: {
        struct stat status;
        if (stat(filename.c_str(), &status) != 0) {
            problem = "cannot read the mode of " + filename + ": " + std::strerror(errno);
            return std::nullopt;
        }
        // `st_mode` holds the file type bits too, so a regular file with permissions 644 gives
        // "0100644".
        return octal_mode_text(status.st_mode);
    }
    case Source::index:
        text = mode_text_of_entry(m_staged->record_of(filename));
        break;
    case Source::tree: {
        auto found = m_tree_modes.find(filename);
        if (found != m_tree_modes.end()) {
            text = mode_text_of_entry(found->second);
        }
        break;
    }
    }
    // Reached for the index and the tree: an absent name and an entry without a readable mode give
    // the same problem.
    if (!text) {
        problem = "no entry for " + filename + " to take its mode from";
    }
    return text;
}

}  // namespace gvf::trees
