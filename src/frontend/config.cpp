/*
 * Turns Git's NUL-separated listing of settings into a map and answers text and boolean questions
 * from it; apart from that, it expands a leading "~" in paths. `load_git_config` feeds Git's
 * output to `parse_git_config`, and `config_flag` reads through `config_value`, so both treat an
 * absent key alike. While parsing, the map and its `bare_keys` have to change together.
 */
#include "frontend/config.hpp"

#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"

#include <pwd.h>
#include <vector>

namespace gvf::frontend {

ConfigMap parse_git_config(std::string_view listing)
{
    ConfigMap config;
    for (std::string_view piece : commands::split_text(listing, '\0')) {
        if (piece.empty()) {
            continue;
        }
        std::size_t newline = piece.find('\n');
        if (newline == std::string_view::npos) {
            config[std::string(piece)] = "true";
            config.bare_keys.emplace(piece);
        } else {
            std::string key(piece.substr(0, newline));
            // A later entry with a value takes the bare mark back: after `a.b` alone and then
            // `a.b` with "x", the value is "x" and the key is no longer in `bare_keys`.
            config.bare_keys.erase(key);
            config[key] = std::string(piece.substr(newline + 1));
        }
    }
    return config;
}

ConfigMap load_git_config()
{
    return parse_git_config(commands::run(commands::git_command({"config", "--list", "--null"})));
}

bool config_flag(const ConfigMap& config, const std::string& key, bool fallback)
{
    std::optional<std::string> value = config_value(config, key);
    if (!value) {
        return fallback;
    }
    std::string lowered = commands::lower_case(*value);
    return !(lowered == "false" || lowered == "no" || lowered == "off" || lowered == "0" || lowered.empty());
}

std::optional<std::string> config_value(const ConfigMap& config, const std::string& key)
{
    auto found = config.find(key);
    if (found == config.end()) {
        return std::nullopt;
    }
    return found->second;
}

namespace {

std::optional<std::string> home_of_user(const std::string& user)
{
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    // For an unknown user getpwnam_r can return 0 with a null result. `pw_dir` points into
    // `buffer`, so it is copied into a string before the buffer goes.
    if (getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return std::nullopt;
    }
    return std::string(found->pw_dir);
}

}  // namespace

std::optional<std::string> expand_user_path(const std::string& path, const std::optional<std::string>& home)
{
    if (path.empty() || path.front() != '~') {
        return path;
    }
    std::size_t slash = path.find('/');
    // "~ann/x" has its slash at 4, so 3 characters from 1 give "ann"; "~/x" and "~" give an empty
    // name, which stands for `home`.
    std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    std::optional<std::string> directory = user.empty() ? home : home_of_user(user);
    if (!directory) {
        return std::nullopt;
    }
    std::string rest = slash == std::string::npos ? std::string() : path.substr(slash);
    // "~/x" with HOME "/" is "/x", not "//x".
    if (!rest.empty() && !directory->empty() && directory->back() == '/') {
        directory->pop_back();
    }
    return *directory + rest;
}

}  // namespace gvf::frontend
