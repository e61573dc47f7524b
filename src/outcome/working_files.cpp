#include "outcome/working_files.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "discovery/index_state.hpp"

#include <sys/stat.h>

namespace gvf::outcome {

std::vector<std::optional<std::string>> hash_working_files(const std::vector<std::string>& names)
{
    std::vector<std::optional<std::string>> ids(names.size());
    std::string input;
    std::vector<std::size_t> hashed;
    for (std::size_t i = 0; i < names.size(); ++i) {
        struct stat status;
        if (lstat(names[i].c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
            continue;
        }
        // Git reads one name a line and unquotes a line that begins with a double quote, so a name
        // holding a newline (or beginning with a quote) goes quoted.
        input += commands::quote_path(names[i], false);
        input += '\n';
        hashed.push_back(i);
    }
    if (hashed.empty()) {
        return ids;
    }
    commands::RunOptions options;
    options.input = input;
    std::string output = commands::run(commands::git_command({"hash-object", "--stdin-paths"}), options);
    std::vector<std::string_view> lines = commands::split_text(output, '\n');
    if (lines.size() != hashed.size()) {
        commands::die("`git hash-object --stdin-paths` gave " + std::to_string(lines.size()) + " ids for " +
                      std::to_string(hashed.size()) + " files");
    }
    for (std::size_t k = 0; k < hashed.size(); ++k) {
        ids[hashed[k]] = std::string(lines[k]);
    }
    return ids;
}

std::unordered_set<std::string> outside_sparse_checkout(const std::vector<std::string>& names)
{
    std::unordered_set<std::string> wanted(names.begin(), names.end());
    discovery::IndexStates states =
        discovery::IndexStates::read([&](const std::string& name) { return wanted.count(name) != 0; });
    std::unordered_set<std::string> outside;
    for (const std::string& name : names) {
        if (states.is_skip_worktree(name)) {
            outside.insert(name);
        }
    }
    return outside;
}

}  // namespace gvf::outcome
