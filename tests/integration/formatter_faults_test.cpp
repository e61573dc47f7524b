// A formatter that breaks the way real ones and their wrappers break, and content that cannot be
// read: each is that file's failure, named, with status 2 and nothing written, whatever the
// mode and the number of jobs, and no temporary file of the run is left behind.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

const std::string k_clean = numbered(20);
const std::string k_unformatted = numbered(20, {{2, "int v2;  "}});

// The run's own temporary directory, so that a test can see that nothing is left in it.
void use_own_temporary_directory(const TempRepo& repo, ToolRun& run)
{
    std::string directory = repo.root() + "/tmp";
    std::filesystem::create_directories(directory);
    run.env["TMPDIR"] = directory;
}

void expect_no_temporary_files(const TempRepo& repo)
{
    std::string directory = repo.root() + "/tmp";
    EXPECT_TRUE(std::filesystem::is_empty(directory)) << "files left in " << directory;
    expect_no_scratch_directory(repo);
}

struct Mode {
    std::string name;
    std::vector<std::string> args;
    bool commit_the_change;  // the change is the last commit, formatted against the one before
};

const std::vector<Mode> k_modes = {
    {"working tree", {}, false},
    {"staged", {"--staged"}, false},
    {"two commits", {"--diff", "HEAD~1", "HEAD"}, true},
};

TEST(FormatterFaults, EachIsTheFilesFailureInEveryModeAndForEveryNumberOfJobs)
{
    struct Case {
        std::string name;
        std::string style;
        std::string error;  // the tool's whole error output
    };
    std::string segfault = std::to_string(SIGSEGV) + " (" + strsignal(SIGSEGV) + ")";
    const std::vector<Case> cases = {
        {"prints nothing for a file that is not empty", "empty", "error: varn-format printed nothing for a.c\n"},
        {"prints a lone newline for a file of many lines", "newline",
         "error: varn-format returned a.c with 1 of its 20 lines\n"},
        {"killed by a signal", "crash",
         "error: `varn-format --style=crash --lines=2:2 --assume-filename=a.c` was killed by signal " + segfault + "\n"},
        // Only a content larger than a pipe holds shows it.
        {"stops reading its input early", "stop-reading",
         "error: `varn-format --style=stop-reading --lines=2:2 --assume-filename=a.c` stopped reading its input before "
         "the end\n"},
    };
    const std::string large = numbered(60000, {{2, "int v2;  "}});
    for (const Case& row : cases) {
        for (const Mode& mode : k_modes) {
            for (const char* jobs : {"--jobs=1", "--jobs=3"}) {
                SCOPED_TRACE(row.name + ", " + mode.name + ", " + jobs);
                TempRepo repo;
                repo.write("a.c", row.style == "stop-reading" ? numbered(60000) : k_clean);
                repo.write("z.c", k_clean);
                repo.commit_all();
                const std::string changed = row.style == "stop-reading" ? large : k_unformatted;
                repo.write("a.c", changed);
                repo.git({"add", "a.c"});
                if (mode.commit_the_change) {
                    repo.commit_all();
                }
                // An unstaged edit of a later file, which -f would overwrite.
                repo.write("z.c", numbered(20, {{5, "\tint v5;"}}));
                UserIndexCheck index(repo);
                ToolRun run;
                run.args = mode.args;
                run.args.push_back("--style=" + row.style);
                run.args.push_back(jobs);
                if (!mode.commit_the_change) {
                    run.args.push_back("-f");
                }
                use_own_temporary_directory(repo, run);

                ChildResult result = repo.run_tool_with(run);

                EXPECT_EQ(result.status, 2);
                EXPECT_EQ(result.out, "");
                EXPECT_EQ(result.err, row.error);
                EXPECT_EQ(repo.read("a.c"), changed);
                EXPECT_EQ(repo.read("z.c"), numbered(20, {{5, "\tint v5;"}}));
                index.expect_untouched();
                expect_no_temporary_files(repo);
            }
        }
    }
}

TEST(FormatterFaults, ContentThatCannotBeReadNamesTheFile)
{
    struct Case {
        std::string name;
        bool no_blob;  // else the object goes missing once the unformatted tree is written
        bool commit_the_change;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"staged, an object that is no blob", true, false, {"--staged"}},
        {"two commits, an object that is no blob", true, true, {"--diff", "HEAD~1", "HEAD"}},
        {"staged, an object gone missing", false, false, {"--staged"}},
        {"two commits, an object gone missing", false, true, {"--diff", "HEAD~1", "HEAD"}},
    };
    for (const Case& row : cases) {
        for (const char* jobs : {"--jobs=1", "--jobs=3"}) {
            SCOPED_TRACE(row.name + ", " + jobs);
            TempRepo repo;
            repo.write("a.c", k_clean);
            std::string first = repo.commit_all();
            std::string id = first;
            if (row.no_blob) {
                // A file entry whose object is a commit: the diff shows the commit's text.
                repo.git({"update-index", "--add", "--cacheinfo", "100644," + first + ",sub.c"});
            } else {
                repo.write("sub.c", "int lost;  \n");
                repo.git({"add", "sub.c"});
                id = repo.git({"rev-parse", ":sub.c"}).out;
                id.resize(id.size() - 1);
            }
            repo.write("z.c", k_unformatted);
            repo.git({"add", "z.c"});
            if (row.commit_the_change) {
                repo.git({"commit", "-q", "-m", "change"});
            }
            UserIndexCheck index(repo);
            ToolRun run;
            if (!row.no_blob) {
                // The loose object is removed just before the content reader starts.
                put_fake_git_on_path(repo, run, "--batch",
                                     "rm -f .git/objects/" + id.substr(0, 2) + "/" + id.substr(2));
            }
            use_own_temporary_directory(repo, run);
            // The tool is started by itself: Git would put its own directory first on the search path.
            ChildRequest request;
            request.words = {"git-varn-format", jobs};
            request.words.insert(request.words.end(), row.args.begin(), row.args.end());
            request.directory = repo.path();
            request.environment = repo.environment(run);

            ChildResult result = run_child(request);

            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "error: cannot read the content of sub.c: object " + id +
                                      (row.no_blob ? " is a commit, not a blob\n" : " is missing\n"));
            EXPECT_EQ(repo.read("z.c"), k_unformatted);
            index.expect_untouched();
            expect_no_temporary_files(repo);
        }
    }
}

// On Linux a stack of 1 MiB leaves a command line 256 KiB, about 10,000 range words.
TEST(FormatterFaults, MoreRangesThanOneFormatterCallTakesIsSaidPlainly)
{
    TempRepo repo;
    repo.write("a.c", numbered(60000));
    repo.commit_all();
    std::string every_other;
    for (int line = 1; line <= 60000; ++line) {
        every_other += line % 2 == 1 ? "int changed;  \n" : "int v" + std::to_string(line) + ";\n";
    }
    repo.write("a.c", every_other);
    repo.git({"add", "a.c"});
    UserIndexCheck index(repo);
    for (const char* args : {"", "--staged"}) {
        SCOPED_TRACE(args);
        ToolRun run;
        if (*args != '\0') {
            run.args = {args};
        }
        run.stack_limit = 1UL << 20;

        ChildResult result = repo.run_tool_with(run);

        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "error: a.c has 30000 changed ranges, more than one varn-format call can take\n");
        EXPECT_EQ(formatting_calls(repo).size(), 0U);
        index.expect_untouched();
    }
}

// A formatter script as users write them: without a "#!" line it runs with /bin/sh, as Git and
// the shells run it; with a "#!" line whose interpreter is missing (a CR at its end, say) the
// message says so instead of calling the script missing. A formatter killed by a signal is told
// the same way in the ignore-list query and in the formatting call.
TEST(FormatterFaults, ScriptsWithoutOrWithABrokenInterpreterLineAndSignals)
{
    struct Case {
        std::string name;
        std::string script;  // "STAND_IN" stands for the stand-in formatter's path
        bool on_path;        // named by its name alone, found on PATH
        int status;
        std::string error;  // "FORMATTER" stands for the script's path
    };
    const std::string killed = "was killed by signal 9 (" + std::string(strsignal(SIGKILL)) + ")";
    const std::vector<Case> cases = {
        {"no #! line, named by its path", "exec STAND_IN \"$@\"\n", false, 1, ""},
        {"no #! line, found on PATH", "exec STAND_IN \"$@\"\n", true, 1, ""},
        {"#! line ending in CR", "#!/bin/sh\r\nexec STAND_IN \"$@\"\n", false, 2,
         "error: cannot run FORMATTER: its #! interpreter was not found\n"},
        {"#! interpreter missing, found on PATH", "#!/nonexistent/sh\nexec STAND_IN \"$@\"\n", true, 2,
         "error: cannot run FORMATTER: its #! interpreter was not found\n"},
        {"ignore-list query killed", "#!/bin/sh\nif [ \"$1\" = -list-ignored ]; then kill -9 $$; fi\nexec STAND_IN \"$@\"\n",
         false, 2, "error: `FORMATTER -list-ignored a.c` " + killed + "\n"},
        {"formatting call killed", "#!/bin/sh\nif [ \"$1\" != -list-ignored ]; then kill -9 $$; fi\nexec STAND_IN \"$@\"\n",
         false, 2, "error: `FORMATTER --lines=2:2 --assume-filename=a.c` " + killed + "\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        repo.write("a.c", k_clean);
        repo.commit_all();
        repo.write("a.c", k_unformatted);
        repo.git({"add", "a.c"});
        UserIndexCheck index(repo);
        const std::string directory = repo.root() + "/formatters";
        std::filesystem::create_directories(directory);
        const std::string path = directory + "/gvf-fmt";
        std::string script = row.script;
        std::string stand_in = TempRepo::stand_in_dir() + "/varn-format";
        script.replace(script.find("STAND_IN"), 8, "'" + stand_in + "'");
        repo.write("../formatters/gvf-fmt", script);
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
        ToolRun run;
        if (row.on_path) {
            run.args = {"--binary=gvf-fmt"};
            run.env["PATH"] = directory + ":" + TempRepo::tool_dir() + ":/usr/bin:/bin";
        } else {
            run.args = {"--binary=" + path};
        }

        ChildResult result = repo.run_tool_with(run);

        EXPECT_EQ(result.status, row.status) << result.err;
        std::string error = row.error;
        for (std::size_t at = error.find("FORMATTER"); at != std::string::npos; at = error.find("FORMATTER")) {
            error.replace(at, 9, path);
        }
        EXPECT_EQ(result.err, error);
        EXPECT_EQ(repo.read("a.c"), row.status == 1 ? k_clean : k_unformatted);
        index.expect_untouched();
    }
}

}  // namespace
}  // namespace gvf::testing
