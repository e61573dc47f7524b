/*
 * Both functions size their delimiter from the longest run of backticks in the text and pass the
 * text through `valid_utf8`, which never adds a backtick.
 */
#include "outcome/markdown_text.hpp"

#include "commands/text.hpp"
#include "outcome/json_text.hpp"

#include <algorithm>

namespace gvf::outcome {

namespace {

std::size_t longest_backtick_run(std::string_view text)
{
    std::size_t longest = 0;
    std::size_t run = 0;
    for (char c : text) {
        // Any other character resets the run, so "a``b`" gives 2, not 3.
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

bool has_control_character(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        unsigned char byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

}  // namespace

std::string code_span(std::string_view text)
{
    // Quoting comes first and may change the text, so the backticks are counted on `shown`, not on
    // `text`.
    std::string shown = valid_utf8(has_control_character(text) ? commands::quote_path(text, false) : text);
    std::string ticks(longest_backtick_run(shown) + 1, '`');
    // A span whose text begins or ends with a backtick needs a space between the two.
    bool pad = !shown.empty() && (shown.front() == '`' || shown.back() == '`');
    return ticks + (pad ? " " : "") + shown + (pad ? " " : "") + ticks;
}

std::string fenced_block(std::string_view text, std::string_view info)
{
    // A Markdown fence needs at least three backticks; a text holding a run of three gets four.
    std::string fence(std::max<std::size_t>(3, longest_backtick_run(text) + 1), '`');
    std::string block = fence + std::string(info) + "\n" + valid_utf8(text);
    // The closing fence must start a line of its own; an empty text already has the newline after
    // `info`.
    if (!text.empty() && text.back() != '\n') {
        block += '\n';
    }
    return block + fence + "\n";
}

}  // namespace gvf::outcome
