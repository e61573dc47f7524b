// `cmake --install` into a prefix, and Git finding the installed tool and its manual page there.

#include "support/installed_prefix.hpp"
#include "support/required_program.hpp"
#include "support/temp_repo.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

namespace fs = std::filesystem;

std::string file_bytes(const std::string& path)
{
    return read_file(path);
}

// Git and man as a user runs them after installing to `prefix`: the installed tool first on
// PATH (not the build's), the prefix's manual pages on MANPATH, and no pager.
ToolRun installed_run(const InstalledPrefix& prefix, std::vector<std::string> args)
{
    ToolRun run;
    run.args = std::move(args);
    run.env["PATH"] = prefix.path() + "/bin:/usr/local/bin:/usr/bin:/bin";
    run.env["MANPATH"] = prefix.path() + "/share/man";
    run.env["MANPAGER"] = "cat";
    run.env["MANWIDTH"] = "100";
    return run;
}

ChildResult run_git(TempRepo& repo, const ToolRun& run)
{
    ChildRequest request;
    request.words = {"git"};
    request.words.insert(request.words.end(), run.args.begin(), run.args.end());
    request.directory = repo.path();
    request.environment = repo.environment(run);
    return run_child(request);
}

TEST(Install, InstallsTheToolItsManualPageCompletionAndDocumentsAndNothingElse)
{
    InstalledPrefix prefix;
    ASSERT_TRUE(prefix.installed()) << prefix.install_output();

    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix.path())) {
        if (!entry.is_directory()) {
            files.insert(fs::relative(entry.path(), prefix.path()).string());
        }
    }
    // The stand-in formatter is a test program: it must never land beside the tool.
    EXPECT_EQ(files, (std::set<std::string>{"bin/git-varn-format", "bin/git-varn-format-pre-commit-framework",
                                            "share/man/man1/git-varn-format.1",
                                            "share/bash-completion/completions/git-varn-format",
                                            "share/zsh/site-functions/_git-varn-format",
                                            "share/doc/git-varn-format/README.md",
                                            "share/doc/git-varn-format/LICENSE",
                                            "share/git-varn-format/pre-receive",
                                            "share/git-varn-format/pre-commit"}));

    for (const char* program :
         {"bin/git-varn-format", "share/git-varn-format/pre-receive", "share/git-varn-format/pre-commit"}) {
        fs::perms perms = fs::status(prefix.path() + "/" + program).permissions();
        EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none) << program;
    }
    for (const char* hook : {"pre-receive", "pre-commit"}) {
        EXPECT_EQ(file_bytes(prefix.path() + "/share/git-varn-format/" + hook),
                  file_bytes(TempRepo::source_dir() + "/contrib/" + hook))
            << hook;
    }
    EXPECT_EQ(file_bytes(prefix.path() + "/share/man/man1/git-varn-format.1"),
              file_bytes(TempRepo::source_dir() + "/doc/git-varn-format.1"));
    EXPECT_EQ(file_bytes(prefix.path() + "/share/bash-completion/completions/git-varn-format"),
              file_bytes(TempRepo::source_dir() + "/contrib/completion/git-varn-format.bash"));
    EXPECT_EQ(file_bytes(prefix.path() + "/share/zsh/site-functions/_git-varn-format"),
              file_bytes(TempRepo::source_dir() + "/contrib/completion/_git-varn-format"));
    for (const char* document : {"README.md", "LICENSE"}) {
        EXPECT_EQ(file_bytes(prefix.path() + "/share/doc/git-varn-format/" + document),
                  file_bytes(TempRepo::source_dir() + "/" + document))
            << document;
    }
}

TEST(Install, GitRunsTheInstalledToolAndOpensItsManualPage)
{
    InstalledPrefix prefix;
    ASSERT_TRUE(prefix.installed()) << prefix.install_output();
    TempRepo repo;

    ChildResult help = run_git(repo, installed_run(prefix, {"varn-format", "-h"}));
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("usage: git varn-format [OPTIONS] [<commit>] [<commit>|--staged] [--] [<file>...]\n", 0),
              0U)
        << help.out;

    // The README's check that the PATH is right works from any directory, in no repository too.
    ChildRequest outside;
    outside.words = {"git", "varn-format", "--version"};
    outside.directory = repo.root();
    outside.environment = repo.environment(installed_run(prefix, {}));
    ChildResult version = run_child(outside);
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out.rfind("git-varn-format ", 0), 0U) << version.out;

    // Git answers --help itself with `git help`, which opens the manual page; -m asks for man.
    if (std::optional<std::string> reason = missing_program("man", "man-db")) {
        GTEST_SKIP() << *reason;
    }
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"help", "-m", "varn-format"}, {"help", "varn-format"}, {"varn-format", "--help"}}) {
        std::string words = "git";
        for (const std::string& arg : args) {
            words += " " + arg;
        }
        SCOPED_TRACE(words);
        ChildResult page = run_git(repo, installed_run(prefix, args));
        EXPECT_EQ(page.status, 0) << page.err;
        EXPECT_NE(page.out.find("GIT-VARN-FORMAT(1)"), std::string::npos) << page.out;
        EXPECT_NE(page.out.find("git-varn-format - run varn-format on the lines that a change touched"),
                  std::string::npos)
            << page.out;
        EXPECT_NE(page.out.find("EXIT STATUS"), std::string::npos);
    }
}

// A build without tests makes the tool alone: the stand-in formatter is built only when a target
// that needs it is named. `make -n -k` lists what `all` would compile without compiling it.
TEST(Install, ABuildWithoutTestsLeavesTheStandInFormatterOut)
{
    TempRepo scratch;
    const std::string build = scratch.root() + "/build";
    ChildRequest request;
    request.directory = scratch.root();
    const char* search_path = std::getenv("PATH");
    request.environment = {"PATH=" + std::string(search_path != nullptr ? search_path : "/usr/bin:/bin"), "LC_ALL=C"};
    request.words = {"cmake", "-S", TempRepo::source_dir(), "-B", build, "-DGVF_BUILD_TESTS=OFF"};
    ChildResult configured = run_child(request);
    ASSERT_EQ(configured.status, 0) << configured.out << configured.err;

    request.words = {"cmake", "--build", build, "--", "-n", "-k"};
    ChildResult planned = run_child(request);
    EXPECT_NE(planned.out.find("src/frontend/main.cpp"), std::string::npos) << planned.out;
    EXPECT_EQ(planned.out.find("varn_format.cpp"), std::string::npos) << planned.out;
}

}  // namespace
}  // namespace gvf::testing
