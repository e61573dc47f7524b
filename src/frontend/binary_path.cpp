/*
 * Makes the path by editing text alone; only the current directory is asked of the system, and it
 * must be read before the run changes directory.
 */
#include "frontend/binary_path.hpp"

#include "commands/fatal.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace gvf::frontend {

namespace {

// Keeps a stack of parts: "/a/./b/../c" pushes a and b, pops b, pushes c and gives "/a/c". The
// result starts with '/' even for a relative input, so callers pass an absolute path.
std::string normalise(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        std::string part = path.substr(start, slash - start);
        if (part == "..") {
            // At the root ".." has nothing to remove: "/../x" gives "/x".
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string normal;
    for (const std::string& part : parts) {
        normal += '/' + part;
    }
    return normal.empty() ? "/" : normal;
}

}  // namespace

std::string absolute_binary_path(const std::string& binary, const std::string& current_directory)
{
    // An empty name also returns here, so front() below has a character to read.
    if (binary.find('/') == std::string::npos) {
        return binary;
    }
    return normalise(binary.front() == '/' ? binary : current_directory + '/' + binary);
}

std::string current_directory()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::current_path(error);
    if (error) {
        commands::die("cannot read the current directory: " + error.message());
    }
    return path.string();
}

}  // namespace gvf::frontend
