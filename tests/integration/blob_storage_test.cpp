// How contents are read and blobs stored: one content reader and one blob writer for a whole
// run, Git's conversion of a path (line endings, filters) applied to its formatted content as
// `git hash-object --path` applies it, in every mode, and repositories with SHA-256 ids.

#include "support/child.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <algorithm>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

using Lines = std::vector<std::string>;

std::string with_crlf(const std::string& text)
{
    std::string converted;
    for (char c : text) {
        if (c == '\n') {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}

struct Mode {
    std::string name;
    std::vector<std::string> args;
    bool commit_the_change;
};

const std::vector<Mode> k_modes = {
    {"working tree", {"--diff"}, false},
    {"staged", {"--diff", "--staged"}, false},
    {"two commits", {"--diff", "HEAD~1", "HEAD"}, true},
};

// Two jobs, so that files of one run can be under way at once.
ToolRun two_jobs_in(const Mode& mode)
{
    ToolRun run;
    run.args = mode.args;
    run.args.push_back("--jobs=2");
    return run;
}

// The Git commands of one word a run starts, by a `git` ahead of the real one that logs them.
// The tool is started by itself: Git would put its own directory first on the search path.
Lines git_calls(TempRepo& repo, ToolRun run, const std::string& command)
{
    std::string log = repo.root() + "/" + command + ".calls";
    put_fake_git_on_path(repo, run, command, "echo \"$*\" >> '" + log + "'");
    ChildRequest request;
    request.words = {"git-varn-format"};
    request.words.insert(request.words.end(), run.args.begin(), run.args.end());
    request.directory = repo.path();
    request.environment = repo.environment(run);
    ChildResult result = run_child(request);
    EXPECT_EQ(result.status, 1) << result.err;
    Lines calls = split_lines(read_file(log));
    std::sort(calls.begin(), calls.end());
    return calls;
}

// Every content is read in the form Git stores it, converted path or not, so one reader and one
// writer serve every file; the working-tree mode stores the working copies first, in one go.
TEST(BlobStorage, OneReaderAndOneWriterServeEveryFile)
{
    for (const Mode& mode : k_modes) {
        SCOPED_TRACE(mode.name);
        TempRepo repo;
        repo.write(".gitattributes", "conv.c text\n");
        for (const char* name : {"a.c", "b.c", "conv.c", "sub/c.c"}) {
            repo.write(name, numbered(20));
        }
        repo.commit_all();
        for (const char* name : {"a.c", "b.c", "conv.c", "sub/c.c"}) {
            repo.write(name, numbered(20, {{3, "int v3;  "}}));
        }
        repo.git({"add", "-A"});
        if (mode.commit_the_change) {
            repo.commit_all();
        }
        UserIndexCheck index(repo);
        ToolRun run = two_jobs_in(mode);

        // The front end asks for the type of the commit words; those calls read no content.
        Lines readers;
        for (const std::string& call : git_calls(repo, run, "cat-file")) {
            if (call.rfind("cat-file -t ", 0) != 0) {
                readers.push_back(call);
            }
        }
        Lines writers = git_calls(repo, run, "hash-object");

        EXPECT_EQ(readers, Lines{"cat-file --batch"});
        Lines expected_writers = {"hash-object -w --no-filters --stdin-paths"};
        if (mode.args.size() == 1) {
            expected_writers.push_back("hash-object -w --stdin-paths");
        }
        EXPECT_EQ(writers, expected_writers);
        index.expect_untouched();
        expect_no_scratch_directory(repo);
    }
}

TEST(BlobStorage, ConversionOfEachPathAppliesToItsFormattedContent)
{
    struct Case {
        std::string name;
        std::string attributes;  // .gitattributes, written before the change
        std::string autocrlf;    // core.autocrlf, when set
        bool crlf_blob;          // the committed and changed blobs hold CRLF line ends
        // The changed lines of the diff, each line's end shown.
        std::function<Lines(const Mode&)> changes;
    };
    // Line 3 is formatted; line 7 changed but is formatted already.
    auto only_line_3 = [](const Mode&) { return Lines{"-int v3;  ", "+int v3;"}; };
    const std::vector<Case> cases = {
        // Checked out with CRLF, stored with LF: the formatter's CRLF output is stored with LF.
        {"eol=crlf", "*.c text eol=crlf\n", "", false, only_line_3},
        {"core.autocrlf", "", "true", false, only_line_3},
        // Blobs stored with CRLF before the attribute came: the formatter's one line is all that
        // changes, in the blob's own line ends (`git add` would normalise the file, not the
        // formatting). In the working tree the content is the working copy as Git would store
        // it now: normalised already.
        {"text on CRLF blobs", "*.c text\n", "", true,
         [](const Mode& mode) {
             if (mode.args.size() == 1) {
                 return Lines{"-int v3;  ", "+int v3;"};
             }
             return Lines{"-int v3;  \r", "+int v3;\r"};
         }},
        // No attribute, no conversion: CRLF stays.
        {"none on CRLF blobs", "", "", true,
         [](const Mode&) { return Lines{"-int v3;  \r", "+int v3;\r"}; }},
    };
    for (const Case& row : cases) {
        for (const Mode& mode : k_modes) {
            SCOPED_TRACE(row.name + ", " + mode.name);
            TempRepo repo;
            std::string clean = numbered(8);
            std::string changed = numbered(8, {{3, "int v3;  "}, {7, "int seven;"}});
            if (row.crlf_blob) {
                clean = with_crlf(clean);
                changed = with_crlf(changed);
            }
            repo.write("a.c", clean);
            repo.commit_all();
            if (!row.autocrlf.empty()) {
                repo.git({"config", "core.autocrlf", row.autocrlf});
            }
            repo.write(".gitattributes", row.attributes);
            repo.git({"add", ".gitattributes"});
            repo.git({"commit", "-q", "-m", "attributes"});
            if (!row.crlf_blob && (!row.attributes.empty() || !row.autocrlf.empty())) {
                changed = with_crlf(changed);  // as Git checks the file out
            }
            repo.write("a.c", changed);
            if (row.crlf_blob) {
                // Staged as it is, before the attributes could convert it.
                std::string id = git_with_env(repo, {}, {"hash-object", "-w", "--no-filters", "a.c"}).out;
                id.resize(id.size() - 1);
                repo.git({"update-index", "--cacheinfo", "100644," + id + ",a.c"});
            } else {
                repo.git({"add", "a.c"});
            }
            if (mode.commit_the_change) {
                repo.git({"commit", "-q", "-m", "change"});
            }
            UserIndexCheck index(repo);
            ToolRun run = two_jobs_in(mode);

            ChildResult result = repo.run_tool_with(run);

            EXPECT_EQ(result.status, 1) << result.err;
            EXPECT_EQ(diff_changes(result.out), row.changes(mode)) << result.out;
            index.expect_untouched();
            expect_no_scratch_directory(repo);
        }
    }
}

// GIT_FLUSH=0 makes Git hold back what it writes to a pipe until its buffer fills or it ends; the
// reader and the writer must answer each request as it comes all the same.
TEST(BlobStorage, GitsOwnOutputBufferingCannotHoldTheRunUp)
{
    for (const Mode& mode : k_modes) {
        SCOPED_TRACE(mode.name);
        TempRepo repo;
        repo.write("a.c", numbered(20));
        repo.commit_all();
        repo.write("a.c", numbered(20, {{2, "int v2;  "}}));
        repo.git({"add", "a.c"});
        if (mode.commit_the_change) {
            repo.commit_all();
        }
        ToolRun run = two_jobs_in(mode);
        run.env["GIT_FLUSH"] = "0";
        ChildRequest request;
        request.words = {"git", "varn-format"};
        request.words.insert(request.words.end(), run.args.begin(), run.args.end());
        request.directory = repo.path();
        request.environment = repo.environment(run);
        BackgroundChild tool(request, repo.root() + "/tool.out", repo.root() + "/tool.err");

        std::optional<int> status = tool.wait_for(std::chrono::seconds(60), repo.path());

        ASSERT_TRUE(status.has_value()) << "the run did not end";
        EXPECT_EQ(*status, 1) << repo.read("../tool.err");
        EXPECT_EQ(diff_changes(repo.read("../tool.out")), (Lines{"-int v2;  ", "+int v2;"}));
    }
}

// The files the blob writer reads by name are the run's own: none is left after a signal, and
// one that cannot be written stops the run before anything is replaced.
TEST(BlobStorage, TheScratchFilesGoOnEveryWayOut)
{
    TempRepo repo;
    for (const char* name : {"a.c", "b.c", "c.c"}) {
        repo.write(name, numbered(20));
    }
    repo.commit_all();
    for (const char* name : {"a.c", "b.c", "c.c"}) {
        repo.write(name, numbered(20, {{2, "int v2;  "}}));
    }
    UserIndexCheck index(repo);
    // The last file is held; the others' outputs, which differ from their contents, have made
    // the writer's directory by then.
    Handshake formatter(repo, "formatter");
    ToolRun held;
    formatter.hold_formatter(held);
    held.env["VARN_FORMAT_HOLD_ONLY"] = "c.c";
    ChildRequest request;
    request.words = {"git-varn-format", "--jobs=3"};
    request.directory = repo.path();
    request.environment = repo.environment(held);
    BackgroundChild tool(request, repo.root() + "/tool.out", repo.root() + "/tool.err");
    bool formatting = formatter.arrived() && wait_until([&] { return repo.exists(k_scratch_directory); });

    ASSERT_EQ(kill(tool.pid(), SIGTERM), 0);
    std::optional<int> status = tool.wait_for(std::chrono::seconds(20), repo.path());

    ASSERT_TRUE(formatting) << "the run never reached the formatter: " << repo.read("../tool.err");
    ASSERT_TRUE(status.has_value()) << "the run did not end after the signal";
    EXPECT_EQ(*status, -SIGTERM);
    expect_no_scratch_directory(repo);
    index.expect_untouched();

    // The formatted content of b.c, about 3 KB, passes the limit on the size of a file.
    repo.write("b.c", numbered(400, {{2, "int v2;  "}}));
    ToolRun limited;
    limited.args = {"-f", "--jobs=1"};
    limited.file_size_limit = 2048;
    limited.ignored_signals = {SIGXFSZ};
    ChildResult result = repo.run_tool_with(limited);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "error: cannot write the formatted content of b.c to " + repo.path(k_scratch_directory) +
                              "/1: File too large\n");
    EXPECT_EQ(repo.read("a.c"), numbered(20, {{2, "int v2;  "}}));
    expect_no_scratch_directory(repo);
    index.expect_untouched();
}

TEST(BlobStorage, RepositoriesWithSha256IdsWorkInEveryMode)
{
    for (const Mode& mode : k_modes) {
        SCOPED_TRACE(mode.name);
        TempRepo repo;
        std::filesystem::remove_all(repo.path(".git"));
        repo.git({"init", "-q", "--object-format=sha256", "-b", "main"});
        repo.write("a.c", numbered(20));
        repo.write("b.c", numbered(20));
        repo.commit_all();
        repo.write("a.c", numbered(20, {{2, "int v2;  "}}));
        repo.write("b.c", numbered(20, {{9, "\tint v9;"}}));
        repo.git({"add", "-A"});
        if (mode.commit_the_change) {
            repo.commit_all();
        }
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(mode.args);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(diff_changes(result.out), (Lines{"-int v2;  ", "+int v2;", "-\tint v9;", "+    int v9;"}))
            << result.out;
        index.expect_untouched();
        expect_no_scratch_directory(repo);
    }
}

}  // namespace
}  // namespace gvf::testing
