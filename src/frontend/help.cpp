/*
 * Builds the help and version texts. `help_text` joins the fixed usage and description with an
 * entry for each argument and option; `option_words` makes the left column from an option's table
 * entry, and `add_entry` sets the two columns and wraps the right one. An option added to the
 * table therefore appears in the help without a change here, while the positional arguments,
 * `--help` and `--version` are written by hand.
 */
#include "frontend/help.hpp"

#include "frontend/option_table.hpp"

namespace gvf::frontend {

// The header's `extern` declaration matters for these constants: without it, a const at namespace
// scope would have internal linkage and other files could not link to it.
const std::string_view k_program_name = "git-varn-format";

const std::string_view k_usage = "git varn-format [OPTIONS] [<commit>] [<commit>|--staged] [--] [<file>...]";

// The raw string starts with a newline, right after the bracket, and ends with one; `help_text`
// counts on both for the blank lines around the description. The settings at its end are plain
// text and do not follow the option table.
const std::string_view k_description = R"(
If zero or one commits are given, run varn-format on all lines that differ
between the working directory and <commit>, which defaults to HEAD.  Changes are
only applied to the working directory; the index is never changed, except by
--each-commit (undo that with git reset --keep ORIG_HEAD).

Examples:
  To format staged changes, i.e everything that's been `git add`ed:
    git varn-format --staged

  To also format everything touched in the most recent commit:
    git varn-format HEAD~1

  If you're on a branch off main, to format everything touched on your branch:
    git varn-format main

If two commits are given (requires --diff, --diffstat or --report), run
varn-format on all lines in the second <commit> that differ from the first
<commit>.  A range stands for two commits: A..B for A and B, A...B for their
merge base and B, and A^! for the first parent of A and A:
    git varn-format --diff main...HEAD

With --merge-base, the diff starts at the merge base of <commit> and HEAD (of the
two commits, when two are given): everything your branch changed since it left
main, uncommitted work included:
    git varn-format --merge-base main

With --each-commit, every commit since the branch left <commit> is formatted on
the lines it changed, oldest first, as new commits with the same authors and
messages; HEAD, the index and the working tree move to them:
    git varn-format --each-commit main

Renamed and copied files keep their history: a file moved with edits has only
the edited lines formatted, and a pure rename has none.

The following git-config settings set the default of the corresponding option:
  varnFormat.binary
  varnFormat.commit
  varnFormat.extensions
  varnFormat.style
  varnFormat.jobs
  varnFormat.confine
  varnFormat.untracked
)";

const std::string_view k_version = GVF_VERSION;

namespace {

constexpr std::size_t k_help_column = 30;
constexpr std::size_t k_help_width = 100;

void add_entry(std::string& help, const std::string& words, const std::string& text)
{
    help += "  ";
    help += words;
    // The indent of two and the words have to end before column 30 to share a line with the text.
    // "<commit>" has 8 characters, so 20 spaces follow; 27 characters leave one space, and 28 send
    // the text to the next line.
    if (words.size() + 2 < k_help_column) {
        help.append(k_help_column - 2 - words.size(), ' ');
    } else {
        help += '\n';
        help.append(k_help_column, ' ');
    }
    // Words go on the line while they fit; a single word too long for any line stands alone.
    std::size_t column = k_help_column;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        std::size_t length = (end == std::string::npos ? text.size() : end) - start;
        if (column > k_help_column) {
            // At column 95 a word of 4 fits, as 95 + 1 + 4 is not over 100, but a word of 5 starts
            // a new line.
            if (column + 1 + length > k_help_width) {
                help += '\n';
                help.append(k_help_column, ' ');
                column = k_help_column;
            } else {
                help += ' ';
                ++column;
            }
        }
        help.append(text, start, length);
        column += length;
        // Steps over the one space after the word; after the last word it becomes the size of the
        // text, which ends the loop.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    help += '\n';
}

// A short name `x`, a long name `name` and a value `V` give "-x V, --name V". When the value is
// optional the result is "-x, --name[=V]", as the short form then shows none.
std::string option_words(const OptionSpec& option)
{
    std::string words;
    if (option.short_name != '\0') {
        words += '-';
        words += option.short_name;
        if (option.kind == OptionKind::value) {
            words += ' ' + option.value_name;
        }
    }
    for (const std::string& name : option.long_names) {
        if (!words.empty()) {
            words += ", ";
        }
        words += "--" + name;
        if (option.kind == OptionKind::value) {
            words += ' ' + option.value_name;
        } else if (option.kind == OptionKind::optional_value) {
            words += "[=" + option.value_name + "]";
        }
    }
    return words;
}

}  // namespace

std::string help_text()
{
    std::string help = "usage: ";
    help += k_usage;
    help += '\n';
    help += k_description;
    help += "\npositional arguments:\n";
    add_entry(help, "<commit>", "revision from which to compute the diff");
    add_entry(help, "<file>...", "if specified, only consider differences in these files");
    help += "\noptions:\n";
    add_entry(help, "-h, --help", "show this help message and exit");
    add_entry(help, "--version", "show the program's version number and exit");
    for (const OptionSpec& option : option_table()) {
        add_entry(help, option_words(option), option.help);
    }
    return help;
}

std::string version_text()
{
    return std::string(k_program_name) + " " + std::string(k_version) + "\n";
}

}  // namespace gvf::frontend
