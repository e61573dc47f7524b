/*
 * Tells the user when a failed run may be due to an outdated Git. A failing Git command only sets
 * a flag; `explain_old_git` reads it later, asks Git for its version and writes a line only when
 * that version is below `k_oldest_git`. An answer that can't be had or parsed leaves the run's own
 * error as the last word.
 */
#include "commands/git_version.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"

#include <charconv>
#include <string>

namespace gvf::commands {

namespace {

bool g_git_failed = false;

// The decimal number at the front of `text`, which it then leaves; nothing when there is none.
std::optional<int> take_number(std::string_view& text)
{
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for an int also ends here, with `text` left as it was.
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

}  // namespace

std::optional<GitVersion> parse_git_version(std::string_view version_output)
{
    constexpr std::string_view k_prefix = "git version ";
    if (!version_output.starts_with(k_prefix)) {
        return std::nullopt;
    }
    std::string_view rest = version_output.substr(k_prefix.size());
    std::optional<int> major = take_number(rest);
    if (!major || !rest.starts_with('.')) {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    std::optional<int> minor = take_number(rest);
    if (!minor) {
        return std::nullopt;
    }
    // From "git version 2.39.5" this gives 2 and 39; the ".5" is left unread.
    return GitVersion{*major, *minor};
}

void note_git_failure()
{
    g_git_failed = true;
}

void explain_old_git()
{
    if (!g_git_failed) {
        return;
    }
    // Cleared before asking, so that a later call asks again only if another failure has been
    // noted.
    g_git_failed = false;
    try {
        CapturedRun asked = capture(git_command({"--version"}));
        std::optional<GitVersion> version = parse_git_version(asked.output.out);
        // The major number is compared first: 2.28 is older than 2.29, 3.0 is not.
        if (asked.status != 0 || !version || *version >= k_oldest_git) {
            return;
        }
        std::string shown(trim(asked.output.out));
        write_error_line("error: git-varn-format needs Git " + std::to_string(k_oldest_git.major) + "." +
                         std::to_string(k_oldest_git.minor) + " or later; this is " + shown);
    } catch (const FatalStop&) {
        // Git cannot even say its version: its own failure is what the run reported.
    }
}

}  // namespace gvf::commands
