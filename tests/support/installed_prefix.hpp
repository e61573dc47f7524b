#pragma once
// Installs the build into a fresh prefix with `cmake --install`, the way a user does, and
// removes the prefix afterwards (keeping it, its path printed, when the test failed).
//
// The prefix is the given directory, or a new temporary one. `installed()` tells whether the
// install succeeded; `install_output()` holds what cmake printed, for failure messages.

#include "support/child.hpp"
#include "support/temp_repo.hpp"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <stdexcept>
#include <string>

namespace gvf::testing {

class InstalledPrefix {
public:
    explicit InstalledPrefix(std::string prefix = "")
    {
        if (prefix.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "gvf-prefix-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) {
                throw std::runtime_error("cannot create a temporary directory");
            }
            prefix = pattern;
            m_owned = true;
        }
        m_prefix = prefix;
        ChildRequest request;
        request.words = {"cmake", "--install", TempRepo::build_dir(), "--prefix", m_prefix};
        request.directory = TempRepo::build_dir();
        const char* search_path = std::getenv("PATH");
        request.environment = {"PATH=" + std::string(search_path != nullptr ? search_path : "/usr/bin:/bin"),
                               "LC_ALL=C"};
        ChildResult result = run_child(request);
        m_installed = result.status == 0;
        m_output = result.out + result.err;
    }

    ~InstalledPrefix()
    {
        if (!m_owned) {
            return;
        }
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        if (info != nullptr && info->result() != nullptr && info->result()->Failed()) {
            std::cerr << "kept the install prefix at " << m_prefix << '\n';
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_prefix, ignored);
    }

    InstalledPrefix(const InstalledPrefix&) = delete;
    InstalledPrefix& operator=(const InstalledPrefix&) = delete;

    const std::string& path() const { return m_prefix; }
    bool installed() const { return m_installed; }
    const std::string& install_output() const { return m_output; }

private:
    std::string m_prefix;
    bool m_owned = false;
    bool m_installed = false;
    std::string m_output;
};

}  // namespace gvf::testing
