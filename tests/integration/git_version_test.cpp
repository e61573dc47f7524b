// A Git too old for the tool is named, with the version needed, when a run fails; a run that
// succeeds never asks Git for its version.

#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace gvf::testing {
namespace {

// A `git` ahead of the real one on the run's PATH that logs every call, answers `--version` with
// `version`, and refuses `refused` (when not empty) as an older Git refuses what it does not know.
void put_git_of_version(TempRepo& repo, ToolRun& run, const std::string& version, const std::string& refused)
{
    ChildRequest query;
    query.words = {"git", "--exec-path"};
    query.directory = repo.path();
    query.environment = repo.environment(ToolRun{});
    std::string exec_path = run_child(query).out;
    const std::string real_git = exec_path.substr(0, exec_path.find('\n')) + "/git";
    const std::string directory = repo.root() + "/old-git-bin";
    std::filesystem::create_directories(directory);
    std::ofstream(directory + "/git")
        << "#!/bin/sh\n"
           "echo \"$*\" >> '" + repo.root() + "/git-calls.log'\n"
           "if [ \"$1\" = --version ]; then echo 'git version " + version + "'; exit 0; fi\n"
           "for word in \"$@\"; do\n"
           "    if [ -n '" + refused + "' ] && [ \"$word\" = '" + refused + "' ]; then\n"
           "        echo \"git: '$word' is not a git command. See 'git --help'.\" >&2; exit 1\n"
           "    fi\n"
           "done\n"
           "exec '" + real_git + "' \"$@\"\n";
    ASSERT_EQ(chmod((directory + "/git").c_str(), 0755), 0);
    for (const std::string& entry : repo.environment(run)) {
        if (entry.rfind("PATH=", 0) == 0) {
            run.env["PATH"] = directory + ":" + entry.substr(5);
        }
    }
}

TEST(GitVersion, AFailedRunNamesAGitOlderThanTheOldestSupported)
{
    struct Case {
        std::string name;
        std::string version;
        std::string refused;
        int status;
        bool named;
    };
    const std::vector<Case> cases = {
        {"an old Git refuses a command", "2.20.1", "diff-index", 2, true},
        {"a new enough Git fails", "2.40.0", "diff-index", 2, false},
        {"an old Git that succeeds", "2.20.1", "", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo repo;
        repo.write("a.c", "int a;\n");
        repo.commit_all();
        repo.write("a.c", "int a;  \n");
        ToolRun run;
        ASSERT_NO_FATAL_FAILURE(put_git_of_version(repo, run, c.version, c.refused));
        // Started directly: `git varn-format` would put Git's own directory ahead on PATH.
        ChildRequest request;
        request.words = {"git-varn-format", "--diff"};
        request.directory = repo.path();
        request.environment = repo.environment(run);

        ChildResult result = run_child(request);

        EXPECT_EQ(result.status, c.status) << result.err;
        const std::string line = "error: git-varn-format needs Git 2.29 or later; this is git version 2.20.1\n";
        if (c.named) {
            EXPECT_EQ(result.err.substr(result.err.size() - std::min(result.err.size(), line.size())), line)
                << result.err;
        } else {
            EXPECT_EQ(result.err.find("needs Git"), std::string::npos) << result.err;
        }
        // Only a run that failed asks Git for its version.
        std::string calls = read_file(repo.root() + "/git-calls.log");
        EXPECT_EQ(calls.find("--version\n") != std::string::npos, c.status == 2 && c.refused != "") << calls;
    }
}

}  // namespace
}  // namespace gvf::testing
