#include "outcome/working_files.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "discovery/index_state.hpp"

#include <sys/stat.h>

namespace gvf::outcome {

std::optional<std::string_view> WorkingIds::operator[](std::size_t position) const
{
    std::int64_t begin = m_line_of[position];
    if (begin < 0) {
        return std::nullopt;
    }
    std::string_view rest = std::string_view(m_text).substr(static_cast<std::size_t>(begin));
    return rest.substr(0, rest.find('\n'));
}

WorkingIds hash_working_files(const std::vector<std::string>& names)
{
    return hash_working_files(names.size(), [&](std::size_t i) -> const std::string& { return names[i]; });
}

WorkingIds hash_working_files(std::size_t count, const NameAt& name_at)
{
    WorkingIds ids;
    ids.m_line_of.assign(count, -1);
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
    ids.m_text = commands::run(commands::git_command({"hash-object", "--stdin-paths"}), options);
    input = std::string();
    std::size_t lines = 0;
    for (std::size_t begin = 0; begin < ids.m_text.size(); ++lines) {
        if (lines < hashed.size()) {
            ids.m_line_of[hashed[lines]] = static_cast<std::int64_t>(begin);
        }
        std::size_t end = ids.m_text.find('\n', begin);
        begin = end == std::string::npos ? ids.m_text.size() : end + 1;
    }
    if (lines != hashed.size()) {
        commands::die("`git hash-object --stdin-paths` gave " + std::to_string(lines) + " ids for " +
                      std::to_string(hashed.size()) + " files");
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
