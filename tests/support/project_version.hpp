#pragma once
// The project's version as the top-level CMakeLists.txt declares it, read from the source
// tree, so that tests compare what the programs and packages say with the one place it is set.

#include "support/temp_repo.hpp"

#include <regex>
#include <string>

namespace gvf::testing {

// "1.2.3" from "project(git-varn-format VERSION 1.2.3 ...)", or "" when there is none.
inline std::string project_version()
{
    const std::string text = read_file(TempRepo::source_dir() + "/CMakeLists.txt");
    std::smatch match;
    static const std::regex declaration(R"(project\(git-varn-format\s+VERSION\s+([0-9][0-9.]*))");
    return std::regex_search(text, match, declaration) ? match[1].str() : "";
}

}  // namespace gvf::testing
