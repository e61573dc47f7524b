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
    return hash_working_files(names.size(), [&](std::size_t i) -> const std::string& { return names[i]; });
}

std::vector<std::optional<std::string>> hash_working_files(std::size_t count, const NameAt& name_at)
{
    std::vector<std::optional<std::string>> ids(count);
    std::string input;
    std::vector<std::size_t> hashed;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = name_at(i);
        struct stat status;
        if (lstat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
            continue;
        }
        // Git reads one name a line and unquotes a line that begins with a double quote, so a name
        // holding a newline (or beginning with a quote) goes quoted.
        input += commands::quote_path(name, false);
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

std::unordered_set<std::string> outside_sparse_checkout(std::size_t count, const NameAt& name_at)
{
    std::unordered_set<std::string_view> wanted;
    wanted.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        wanted.insert(name_at(i));
    }
    discovery::IndexStates states =
        discovery::IndexStates::read([&](const std::string& name) { return wanted.count(name) != 0; });
    std::unordered_set<std::string> outside;
    for (std::size_t i = 0; i < count; ++i) {
        if (states.is_skip_worktree(name_at(i))) {
            outside.insert(name_at(i));
        }
    }
    return outside;
}

}  // namespace gvf::outcome
