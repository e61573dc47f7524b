#include "discovery/file_words.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"

#include <sys/stat.h>

namespace gvf::discovery {

namespace {

enum class Match { some, none, refused };

Match match_in(const std::string& word, const std::string& tree)
{
    commands::CapturedRun listed = commands::capture(
        commands::git_command({"ls-files", "-z", "--cached", "--others", "--with-tree=" + tree, "--", word}));
    if (listed.status != 0) {
        return Match::refused;
    }
    return listed.output.out.empty() ? Match::none : Match::some;
}

// Whether each of `words` matches something in that listing: one `git ls-files --error-unmatch`,
// whose status says so (its message, naming the first word that does not, is not shown).
bool all_match_in(const std::vector<std::string>& words, const std::string& tree)
{
    commands::Command command = commands::git_command(
        {"ls-files", "-z", "--cached", "--others", "--error-unmatch", "--with-tree=" + tree, "--"});
    command.insert(command.end(), words.begin(), words.end());
    return commands::capture(command).status == 0;
}

}  // namespace

void check_file_words_match(const std::vector<std::string>& words, const Comparison& comparison)
{
    std::vector<std::string> missing;
    for (const std::string& word : words) {
        struct stat status;
        if (lstat(word.c_str(), &status) != 0) {
            missing.push_back(word);
        }
    }
    if (missing.empty() || all_match_in(missing, comparison.base) ||
        (comparison.side == Side::commit && all_match_in(missing, comparison.commit))) {
        return;
    }
    // Some word matches nothing in one of the trees, or Git refuses one: word by word, in order.
    for (const std::string& word : missing) {
        Match match = match_in(word, comparison.base);
        if (match == Match::none && comparison.side == Side::commit) {
            match = match_in(word, comparison.commit);
        }
        if (match == Match::none) {
            commands::die("'" + word + "' matches no file");
        }
    }
}

}  // namespace gvf::discovery
