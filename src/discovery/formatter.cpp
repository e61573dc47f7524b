#include "discovery/formatter.hpp"

#include "commands/argument_batches.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"

#include <unordered_map>

namespace gvf::discovery {

namespace {

std::string normalise(const std::string& path)
{
    std::vector<std::string_view> parts;
    for (std::string_view part : commands::split_text(path, '/')) {
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
    }
    std::string normal = "/";
    normal += commands::join(parts, "/");
    return normal;
}

}  // namespace

std::string absolute_binary_path(const std::string& binary, const std::string& current_directory)
{
    if (binary.find('/') == std::string::npos) {
        return binary;
    }
    return normalise(binary.front() == '/' ? binary : current_directory + '/' + binary);
}

std::string missing_formatter_message(const std::string& binary)
{
    return "cannot find executable \"" + binary + "\"";
}

std::unordered_set<std::string> list_ignored_files(const std::string& binary, const std::vector<std::string>& names)
{
    // Names go to the formatter in a form it cannot read as options; it echoes them as given.
    std::vector<std::string> words;
    std::unordered_map<std::string, std::string> name_of_word;
    for (const std::string& name : names) {
        words.push_back(commands::path_word(name));
        if (words.back() != name) {
            name_of_word.emplace(words.back(), name);
        }
    }
    std::unordered_set<std::string> ignored;
    commands::RunOptions options;
    options.missing_message = missing_formatter_message(binary);
    for (const std::string& listing : commands::run_in_batches({binary, "-list-ignored"}, words, options, true)) {
        for (std::string_view listed : commands::split_text(listing, '\n')) {
            std::string name(listed);
            auto mapped = name_of_word.find(name);
            ignored.insert(mapped == name_of_word.end() ? name : mapped->second);
        }
    }
    return ignored;
}

commands::Command formatting_words(const Formatter& formatter, const std::string& filename,
                                   const std::vector<Range>& ranges, bool from_input)
{
    commands::Command words{formatter.binary};
    if (formatter.style && !formatter.style->empty()) {
        words.push_back("--style=" + *formatter.style);
    }
    for (const Range& range : ranges) {
        words.push_back("--lines=" + std::to_string(range.start) + ":" + std::to_string(range.start + range.count - 1));
    }
    if (from_input) {
        words.push_back("--assume-filename=" + filename);
    } else {
        words.push_back(commands::path_word(filename));
    }
    return words;
}

}  // namespace gvf::discovery
