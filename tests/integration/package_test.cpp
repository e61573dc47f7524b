// The packages cpack makes from the build: the Debian package, unpacked into a temporary root
// with dpkg-deb and run from there, and the tarball. Both hold the installed files and the
// README and licence.

#include "support/installed_prefix.hpp"
#include "support/project_version.hpp"
#include "support/required_program.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

namespace fs = std::filesystem;

// Paths relative to the installation prefix, shared by both tests. The zsh completion is left out
// because its directory differs between the two packages; each test adds it, along with its own
// leading directory.
const std::set<std::string> k_packaged_files = {
    "bin/git-varn-format",
    "bin/git-varn-format-pre-commit-framework",
    "share/man/man1/git-varn-format.1",
    "share/bash-completion/completions/git-varn-format",
    "share/doc/git-varn-format/README.md",
    "share/doc/git-varn-format/LICENSE",
    "share/git-varn-format/pre-receive",
    "share/git-varn-format/pre-commit",
};

class Package : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in `SetUp` also keeps the test body from running, so no test goes on with `m_out`
        // unset.
        if (std::optional<std::string> reason = missing_program("cpack", "cmake")) {
            GTEST_SKIP() << *reason;
        }
        m_out = m_repo.root() + "/packages";
    }

    // An empty `directory` means the temporary root, not the current directory of the test
    // process.
    ChildResult run(std::vector<std::string> words, const std::string& directory = "")
    {
        ChildRequest request;
        request.words = std::move(words);
        request.directory = directory.empty() ? m_repo.root() : directory;
        request.environment = m_repo.environment(ToolRun{});
        return run_child(request);
    }

    // Runs cpack for `generator` and returns the one package file it made, or "".
    std::string make_package(const std::string& generator, const std::string& suffix)
    {
        // `-B` sends the packages to the temporary directory, so the build tree gains no files and
        // the search below finds only what this call made.
        ChildResult made = run({"cpack", "-G", generator, "--config", TempRepo::build_dir() + "/CPackConfig.cmake",
                                "-B", m_out});
        EXPECT_EQ(made.status, 0) << made.out << made.err;
        std::vector<std::string> packages;
        // cpack keeps its own working directory beside the result. The iteration does not descend
        // into it, and the suffix picks out the package itself.
        for (const fs::directory_entry& entry : fs::directory_iterator(m_out)) {
            const std::string name = entry.path().filename().string();
            // Strictly longer, so a name that is nothing but the suffix does not count, and the
            // subtraction cannot wrap.
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                packages.push_back(entry.path().string());
            }
        }
        EXPECT_EQ(packages.size(), 1U) << made.out;
        // The check above records a failure but does not stop the test; the callers stop at the
        // empty name with their own assertion.
        return packages.size() == 1 ? packages.front() : "";
    }

    // Every regular file under `root`, relative to it.
    static std::set<std::string> files_under(const std::string& root)
    {
        // As a set, the result does not depend on the order of the directory walk, and comparing
        // it for equality catches missing and surplus files alike.
        std::set<std::string> files;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_directory()) {
                files.insert(fs::relative(entry.path(), root).string());
            }
        }
        return files;
    }

    TempRepo m_repo;
    std::string m_out;
};

TEST_F(Package, DebianPackageUnpacksIntoARootFromWhichTheToolRuns)
{
    // `SetUp` has looked only for cpack; unpacking needs a program of its own.
    if (std::optional<std::string> reason = missing_program("dpkg-deb", "dpkg")) {
        GTEST_SKIP() << *reason;
    }
    const std::string package = make_package("DEB", ".deb");
    ASSERT_FALSE(package.empty());

    ChildResult fields = run({"dpkg-deb", "--field", package, "Package", "Version", "Depends"});
    ASSERT_EQ(fields.status, 0) << fields.err;
    std::vector<std::string> lines = split_lines(fields.out);
    // Asserted rather than expected, because the lines are indexed below.
    ASSERT_EQ(lines.size(), 3U) << fields.out;
    EXPECT_EQ(lines[0], "Package: git-varn-format");
    EXPECT_EQ(lines[1], "Version: " + project_version());
    std::vector<std::string> depends;
    // Drops the field name up to the colon, then splits at the commas and strips the leading
    // blanks, so ` git (>= 1:2.29)` becomes an entry that can be compared whole. The `1:` is the
    // epoch of Debian's version number.
    std::istringstream items(lines[2].substr(lines[2].find(':') + 1));
    for (std::string item; std::getline(items, item, ',');) {
        depends.push_back(item.substr(item.find_first_not_of(' ')));
    }
    EXPECT_NE(std::find(depends.begin(), depends.end(), "git (>= 1:2.29)"), depends.end()) << lines[2];

    const std::string root = m_repo.root() + "/unpacked";
    // `-x` only extracts the files: nothing is installed on the system and no package script runs.
    ChildResult unpacked = run({"dpkg-deb", "-x", package, root});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    std::set<std::string> expected;
    for (const std::string& file : k_packaged_files) {
        expected.insert("usr/" + file);
    }
    // Debian's zsh finds a package's completion functions there.
    expected.insert("usr/share/zsh/vendor-completions/_git-varn-format");
    EXPECT_EQ(files_under(root), expected);

    // Started by its full path, so this step works without any PATH lookup.
    ChildResult version = run({root + "/usr/bin/git-varn-format", "--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "git-varn-format " + project_version() + "\n");

    // Git finds the unpacked tool on the PATH and it formats a staged edit.
    m_repo.write("a.c", "int a;\n");
    m_repo.commit_all();
    // The first line stays as committed, so only the added one, with a leading tab and trailing
    // blanks, may appear in the diff.
    m_repo.write("a.c", "int a;\n\tint b;  \n");
    m_repo.git({"add", "a.c"});
    ToolRun unpacked_run;
    unpacked_run.args = {"--staged", "--diff"};
    // Directories are searched in order, so the unpacked tool is found ahead of any other copy
    // further along.
    unpacked_run.env["PATH"] = root + "/usr/bin:" + TempRepo::stand_in_dir() + ":" + k_system_path;
    ChildResult diff = m_repo.run_tool_with(unpacked_run);
    EXPECT_EQ(diff.status, 1) << diff.err;
    EXPECT_EQ(diff_changes(diff.out), (std::vector<std::string>{"-\tint b;  ", "+    int b;"}));
}

TEST_F(Package, TarballHoldsTheSameFilesUnderOneDirectory)
{
    if (std::optional<std::string> reason = missing_program("tar", "tar")) {
        GTEST_SKIP() << *reason;
    }
    const std::string package = make_package("TGZ", ".tar.gz");
    ASSERT_FALSE(package.empty());
    const std::string root = m_repo.root() + "/unpacked";
    // tar's `-C` needs a directory that already exists, while `dpkg-deb -x` creates its target.
    fs::create_directories(root);
    ChildResult unpacked = run({"tar", "-xzf", package, "-C", root});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;

    std::string top = fs::path(package).filename().string();
    // The single top directory is named after the archive without its seven-character suffix.
    // `stem()` would remove only `.gz`.
    top.erase(top.size() - std::string(".tar.gz").size());
    std::set<std::string> expected;
    for (const std::string& file : k_packaged_files) {
        expected.insert(top + "/" + file);
    }
    expected.insert(top + "/share/zsh/site-functions/_git-varn-format");
    EXPECT_EQ(files_under(root), expected);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The closing dash marks the end of the version, so 1.2 would not pass for 1.20; what follows
    // it is left open.
    EXPECT_EQ(top.rfind("git-varn-format-" + project_version() + "-", 0), 0U) << top;
}

}  // namespace
}  // namespace gvf::testing
