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

}  // namespace

void check_file_words_match(const std::vector<std::string>& words, const Comparison& comparison)
{
    for (const std::string& word : words) {
        struct stat status;
        if (lstat(word.c_str(), &status) == 0) {
            continue;
        }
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
