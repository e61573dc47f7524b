#include "frontend/config.hpp"

#include "commands/git.hpp"
#include "commands/run.hpp"

namespace gvf::frontend {

ConfigMap parse_git_config(std::string_view listing)
{
    ConfigMap config;
    while (!listing.empty()) {
        std::size_t end = listing.find('\0');
        std::string_view piece = listing.substr(0, end);
        listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
        if (piece.empty()) {
            continue;
        }
        std::size_t newline = piece.find('\n');
        if (newline == std::string_view::npos) {
            config[std::string(piece)] = "true";
        } else {
            config[std::string(piece.substr(0, newline))] = std::string(piece.substr(newline + 1));
        }
    }
    return config;
}

ConfigMap load_git_config()
{
    return parse_git_config(commands::run(commands::git_command({"config", "--list", "--null"})));
}

std::optional<std::string> config_value(const ConfigMap& config, const std::string& key)
{
    auto found = config.find(key);
    if (found == config.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace gvf::frontend
