/*
 * Decides which changed files stay, by their names. The option's text is split into normalised
 * entries once, and each file's last path component is then matched against that list, the files
 * that fail being removed from the `ChangedLines`. The check for a malformed option normalises
 * entries the same way, so it judges what the matching would use.
 */
#include "discovery/extensions.hpp"

#include "commands/text.hpp"

#include <algorithm>

namespace gvf::discovery {

namespace {

bool ends_with(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Trimming comes first, so that the dot of " .h" is found. One dot goes and no more: "..c" becomes
// ".c".
std::string_view normal_entry(std::string_view entry)
{
    entry = commands::trim(entry);
    if (!entry.empty() && entry.front() == '.') {
        entry.remove_prefix(1);
    }
    return entry;
}

}  // namespace

std::vector<std::string> allowed_extensions(std::string_view extensions_option)
{
    std::string lowered = commands::lower_case(extensions_option);
    if (lowered.empty()) {
        return {""};
    }
    std::vector<std::string> allowed;
    for (std::string_view entry : commands::split_text(lowered, ',')) {
        allowed.emplace_back(normal_entry(entry));
    }
    return allowed;
}

// Works on the option as written, not lower-cased, so the message quotes the user's spelling. "c,
// h" passes, while "c h" still holds a blank after trimming and is reported.
std::optional<std::string> extension_list_problem(std::string_view extensions_option)
{
    for (std::string_view entry : commands::split_text(extensions_option, ',')) {
        std::string_view normal = normal_entry(entry);
        if (normal.find_first_of("/ \t\n\r\f\v") != std::string_view::npos) {
            // Appended piece by piece: a literal before a temporary string makes GCC 12 warn falsely.
            std::string problem = "'";
            problem += commands::trim(entry);
            problem += "' is not a file extension";
            return problem;
        }
    }
    return std::nullopt;
}

// The name is lowered here but the entries are not, so `allowed` must already be in lower case, as
// `allowed_extensions` returns it.
bool has_allowed_extension(std::string_view name, const std::vector<std::string>& allowed)
{
    std::size_t slash = name.rfind('/');
    // Cutting the directories off first keeps the dot of "v1.2/Makefile" from counting as the
    // start of an extension.
    std::string base = commands::lower_case(slash == std::string_view::npos ? name : name.substr(slash + 1));
    std::size_t dot = base.rfind('.');
    if (dot == std::string::npos) {
        return std::find(allowed.begin(), allowed.end(), "") != allowed.end();
    }
    std::string_view extension = std::string_view(base).substr(dot + 1);
    return std::any_of(allowed.begin(), allowed.end(), [&](const std::string& entry) {
        if (entry == extension) {
            return true;
        }
        // "x.tar.gz" has the extension "gz", which never equals the entry "tar.gz"; the ending
        // ".tar.gz" does match.
        return entry.find('.') != std::string::npos && ends_with(base, "." + entry);
    });
}

void filter_by_extension(ChangedLines& changed_lines, const std::vector<std::string>& allowed)
{
    changed_lines.remove_if([&](const FileRanges& entry) { return !has_allowed_extension(entry.file, allowed); });
}

}  // namespace gvf::discovery
