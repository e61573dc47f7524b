#pragma once
// Programs that only some tests need. Such a test skips when its program is missing, and the
// reason names the Debian package that brings it, so that a run without root still passes and
// says what was left out:
//
//     if (std::optional<std::string> reason = missing_program("zsh", "zsh")) {
//         GTEST_SKIP() << *reason;
//     }

#include <optional>
#include <string>
#include <unistd.h>

namespace gvf::testing {

// The system's directories, where the tests' children look for programs.
inline const std::string k_system_path = "/usr/local/bin:/usr/bin:/bin";

// Whether an executable `name` is in one of the directories of `search_path`.
inline bool have_program(const std::string& name, const std::string& search_path = k_system_path)
{
    std::size_t start = 0;
    while (start <= search_path.size()) {
        std::size_t end = search_path.find(':', start);
        std::string directory = search_path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!directory.empty() && access((directory + "/" + name).c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return false;
}

// Nothing when `name` is there, else the reason to skip.
inline std::optional<std::string> missing_program(const std::string& name, const std::string& package)
{
    if (have_program(name)) {
        return std::nullopt;
    }
    return "needs " + name + " (Debian package " + package + "), which is not installed";
}

// The same for a program from the npm registry.
inline std::optional<std::string> missing_npm_program(const std::string& name, const std::string& package)
{
    if (have_program(name)) {
        return std::nullopt;
    }
    return "needs " + name + " (npm package " + package + "), which is not installed";
}

// The same for a file that a package installs, such as a script to source.
inline std::optional<std::string> missing_file(const std::string& path, const std::string& package)
{
    if (access(path.c_str(), R_OK) == 0) {
        return std::nullopt;
    }
    return "needs " + path + " (Debian package " + package + "), which is not installed";
}

}  // namespace gvf::testing
