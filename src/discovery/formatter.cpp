/*
 * Prepares the outside formatter's command lines: makes its path independent of the current
 * directory, asks for its version and ignore list, and puts together, without running them, the
 * words that format one file. Both queries copy the missing-program message and hint into their
 * run options before the program starts, so the origin has to be set ahead of them; it is one
 * variable for the whole process and counts as the default name until then. When the ignore-list
 * query fails, its error text decides whether the option was refused or the failure goes on to
 * `checked_output`.
 */
#include "discovery/formatter.hpp"

#include "commands/argument_batches.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"

#include <unordered_map>

namespace gvf::discovery {

namespace {

// Works on the text alone, with a stack of parts: "/a/./b//../c" pushes a and b, drops b at "..",
// and gives "/a/c". A ".." at the root is ignored. The result starts with "/" whatever came in, so
// a relative path must be joined to its directory first.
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

bool is_word_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '/';
}

// Whether `line` holds `word` on its own, not as part of a longer name such as a file's.
bool mentions_word(std::string_view line, std::string_view word)
{
    for (std::size_t at = line.find(word); at != std::string_view::npos; at = line.find(word, at + 1)) {
        std::size_t end = at + word.size();
        bool starts = at == 0 || (!is_word_character(line[at - 1]) && line[at - 1] != '.');
        // A dot after the word ends it only when no word character follows: "-list-ignored."
        // closes a sentence, while "-list-ignored.c" is a file's name.
        bool ends = end == line.size() || (!is_word_character(line[end]) && line[end] != '-' &&
                                           (line[end] != '.' || end + 1 == line.size() ||
                                            !is_word_character(line[end + 1])));
        if (starts && ends) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string absolute_binary_path(const std::string& binary, const std::string& current_directory)
{
    if (binary.find('/') == std::string::npos) {
        return binary;
    }
    return normalise(binary.front() == '/' ? binary : current_directory + '/' + binary);
}

namespace {

FormatterOrigin g_formatter_origin = FormatterOrigin::default_name;

}  // namespace

void set_formatter_origin(FormatterOrigin origin)
{
    g_formatter_origin = origin;
}

std::string_view missing_formatter_hint()
{
    switch (g_formatter_origin) {
    case FormatterOrigin::option:
        return "check the path given to --binary";
    case FormatterOrigin::setting:
        return "check the path that varnFormat.binary gives (git config --show-origin varnFormat.binary)";
    case FormatterOrigin::default_name:
        break;
    }
    return "install varn-format on your PATH, or name the program with --binary or varnFormat.binary";
}

std::string missing_formatter_message(const std::string& binary)
{
    return "cannot find executable \"" + binary + "\"";
}

std::optional<std::string> formatter_version(const std::string& binary)
{
    commands::RunOptions options;
    options.missing_message = missing_formatter_message(binary);
    options.missing_hint = missing_formatter_hint();
    commands::CapturedRun answer = commands::capture({binary, "--version"}, options);
    if (answer.status != 0) {
        return std::nullopt;
    }
    std::string_view first_line = answer.output.out;
    // Without a newline `find` gives npos, and the whole output is taken as the first line.
    first_line = commands::trim(first_line.substr(0, first_line.find('\n')));
    if (first_line.empty()) {
        return std::nullopt;
    }
    return std::string(first_line);
}

bool refuses_ignore_list_query(std::string_view error_text)
{
    // One line must hold both the option and the complaint, so a name on one line and an unrelated
    // error on another do not add up to a refusal. The stem "unrecogni" covers both spellings.
    for (std::string_view line : commands::split_text(error_text, '\n')) {
        std::string lowered = commands::lower_case(line);
        auto has = [&](std::string_view word) { return lowered.find(word) != std::string::npos; };
        if (mentions_word(line, "-list-ignored") && (has("unknown") || has("unrecogni")) &&
            (has("option") || has("argument"))) {
            return true;
        }
    }
    return false;
}

IgnoreList list_ignored_files(const std::string& binary, const ChangedLines& files)
{
    IgnoreList list;
    commands::RunOptions options;
    options.missing_message = missing_formatter_message(binary);
    options.missing_hint = missing_formatter_hint();
    options.own_group = true;
    const commands::Command base = {binary, "-list-ignored"};
    const std::size_t room = commands::argument_room();
    std::size_t next = 0;
    do {
        commands::Command query = base;
        std::size_t used = commands::command_cost(base);
        // Names go to the formatter in a form it cannot read as options; it echoes them as given.
        for (; next < files.size(); ++next) {
            std::string word = commands::path_word(std::string(files[next].file));
            std::size_t cost = commands::argument_cost(word);
            // The first name of a call is taken even when it alone exceeds the room; otherwise
            // `next` would never advance and the outer loop would not end. A name that does not
            // fit stays at `next` for the following call.
            if (query.size() > base.size() && used + cost > room) {
                break;
            }
            used += cost;
            query.push_back(std::move(word));
        }
        commands::CapturedRun result = commands::capture(query, options);
        if (result.status != 0 && refuses_ignore_list_query(result.output.err)) {
            return IgnoreList{false, {}};
        }
        std::string listing = commands::checked_output(query, result, options);
        for (std::string_view listed : commands::split_text(listing, '\n')) {
            // A name beginning with "-" went as "./-...".
            if (listed.substr(0, 3) == "./-") {
                listed.remove_prefix(2);
            }
            list.ignored.emplace(listed);
        }
    } while (next < files.size());
    return list;
}

commands::Command formatting_words(const Formatter& formatter, const std::string& filename,
                                   std::span<const Range> ranges, bool from_input)
{
    commands::Command words{formatter.binary};
    if (formatter.style && !formatter.style->empty()) {
        words.push_back("--style=" + *formatter.style);
    }
    for (const Range& range : ranges) {
        // Both ends are inclusive: start 10 with count 3 gives "--lines=10:12". A count of 0 would
        // put the end before the start, so a range needs at least one line.
        words.push_back("--lines=" + std::to_string(range.start) + ":" + std::to_string(range.start + range.count - 1));
    }
    // Joined to its option the name cannot be read as another one, so only the bare name goes
    // through `path_word`.
    if (from_input) {
        words.push_back("--assume-filename=" + filename);
    } else {
        words.push_back(commands::path_word(filename));
    }
    return words;
}

}  // namespace gvf::discovery
