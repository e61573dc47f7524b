#pragma once
// Option defaults from Git's configuration.
//
// The map holds every setting Git lists, keyed as Git lists them (section and key in lower
// case, joined by a dot: "varnformat.binary"); a key listed again replaces the earlier value.

#include <map>
#include <set>
#include <optional>
#include <string>
#include <string_view>

namespace gvf::frontend {

// Every setting by key. A key written without "=" reads as "true" (as a boolean setting of Git
// does) and is also remembered in `bare_keys`, so that a setting that needs a text can say it has
// none.
struct ConfigMap : std::map<std::string, std::string> {
    using std::map<std::string, std::string>::map;
    std::set<std::string> bare_keys;
};

// Splits the output of `git config --list --null`: NUL-ended pieces of key, newline, value; a
// piece without a newline is a key set to "true".
ConfigMap parse_git_config(std::string_view listing);

// Runs `git config --list --null`; a failure ends the run.
ConfigMap load_git_config();

std::optional<std::string> config_value(const ConfigMap& config, const std::string& key);

// A boolean setting as Git reads it ("false", "no", "off", "0" and the empty value are false,
// in any case); `fallback` when it is not set.
bool config_flag(const ConfigMap& config, const std::string& key, bool fallback);

// A path setting as Git reads one: a leading "~/" (or a lone "~") is the home directory `home`,
// a leading "~NAME/" the home directory of the user NAME; any other path is returned as it is.
// Nothing when it names a home directory that is not known (`home` absent, no such user).
std::optional<std::string> expand_user_path(const std::string& path, const std::optional<std::string>& home);

}  // namespace gvf::frontend
