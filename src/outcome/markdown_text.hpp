#pragma once
// Text as Markdown shows it verbatim: a code span for a name, a fenced block for lines of a
// file. Either is made longer than any run of backticks in its text, so no text can end it early
// or turn into markup; bytes that are not valid UTF-8 are shown as U+FFFD (see json_text.hpp).

#include <string>
#include <string_view>

namespace gvf::outcome {

// `text` as an inline code span. Line ends and other control characters, which a span cannot
// hold, are shown as Git quotes them in names.
std::string code_span(std::string_view text);

// `text` (lines with their line ends) as a fenced code block with the info word `info`, ending
// with a newline.
std::string fenced_block(std::string_view text, std::string_view info = "");

}  // namespace gvf::outcome
