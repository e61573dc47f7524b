// Which changed files become candidates in repositories as users have them: submodules,
// unresolved merge conflicts, sparse checkouts, and symbolic links as the formatted side has
// them.

#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

namespace fs = std::filesystem;

const std::string k_ignoring_header =
    "Ignoring the following files (wrong extension, symlink, or ignored by varn-format):";

// A commit of another repository, added as the submodule `path` of `repo`.
void add_submodule(TempRepo& repo, TempRepo& inner, const std::string& path)
{
    repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", inner.path(), path});
}

// A submodule never reaches the formatter, whatever its name and in every mode: one whose
// commit moved (and whose working tree is dirty), and a path that was a file and became one.
TEST(Candidates, SubmodulesAreNeverFormatted)
{
    struct Case {
        std::string name;
        std::function<void(TempRepo&, TempRepo&)> change;  // after the first commit
        std::vector<std::string> args;
        std::vector<std::string> calls;
    };
    auto move_submodule = [](TempRepo& repo, TempRepo& inner) {
        inner.write("x", "two\n");
        std::string next = inner.commit_all();
        repo.git({"fetch", "-q", inner.path()}, true, "lib.c");
        repo.git({"checkout", "-q", next}, true, "lib.c");
        repo.write("lib.c/x", "dirty\n");
        repo.write("a.c", "int a;\n\tint b;\n");
    };
    auto replace_file_by_submodule = [](TempRepo& repo, TempRepo& inner) {
        repo.git({"rm", "-q", "three.js"});
        add_submodule(repo, inner, "three.js");
        repo.write("a.c", "int a;\n\tint b;\n");
        repo.git({"add", "a.c"});
    };
    auto stage_and_commit = [](std::function<void(TempRepo&, TempRepo&)> change) {
        return [change](TempRepo& repo, TempRepo& inner) {
            change(repo, inner);
            repo.commit_all("change");
        };
    };
    auto stage = [](std::function<void(TempRepo&, TempRepo&)> change) {
        return [change](TempRepo& repo, TempRepo& inner) {
            change(repo, inner);
            repo.git({"add", "a.c", "lib.c"});
        };
    };
    const std::vector<Case> cases = {
        {"working tree, submodule moved and dirty", move_submodule, {"--diff"}, {"--lines=2:2 --assume-filename=a.c"}},
        {"staged, submodule moved", stage(move_submodule), {"--diff", "--staged"},
         {"--lines=2:2 --assume-filename=a.c"}},
        {"commits, submodule moved", stage_and_commit(move_submodule), {"--diff", "HEAD~1", "HEAD"},
         {"--lines=2:2 --assume-filename=a.c"}},
        {"working tree, a file became a submodule", replace_file_by_submodule, {"--diff"}, {"--lines=2:2 --assume-filename=a.c"}},
        {"staged, a file became a submodule", replace_file_by_submodule, {"--diff", "--staged"},
         {"--lines=2:2 --assume-filename=a.c"}},
        {"commits, a file became a submodule", stage_and_commit(replace_file_by_submodule),
         {"--diff", "HEAD~1", "HEAD"}, {"--lines=2:2 --assume-filename=a.c"}},
        {"staged submodule entry of a new path",
         [](TempRepo& repo, TempRepo&) {
             std::string head = repo.git({"rev-parse", "HEAD"}).out;
             head.resize(40);
             repo.git({"update-index", "--add", "--cacheinfo", "160000," + head + ",sub.c"});
         },
         {"--diff", "--staged"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo inner;
        inner.write("x", "one\n");
        inner.commit_all();
        TempRepo repo;
        repo.write("a.c", "int a;\n");
        repo.write("three.js", "var x;\n");
        add_submodule(repo, inner, "lib.c");
        repo.commit_all();
        c.change(repo, inner);
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(c.args);

        EXPECT_EQ(result.status, c.calls.empty() ? 0 : 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(formatting_calls(repo), c.calls);
        EXPECT_EQ(repo.formatter_log().find("lib.c"), std::string::npos) << repo.formatter_log();
        EXPECT_EQ(repo.formatter_log().find("three.js"), std::string::npos) << repo.formatter_log();
        index.expect_untouched();
    }
}

// During a merge: a.c is in conflict, b.c was merged cleanly (staged), notes.txt is in conflict
// but has no formatted extension.
void make_conflict(TempRepo& repo)
{
    repo.write("a.c", "int a;\nint x;\n");
    repo.write("b.c", "int b;\n");
    repo.write("notes.txt", "one\n");
    repo.commit_all();
    repo.git({"checkout", "-q", "-b", "side"});
    repo.write("a.c", "int a;\n\tint side;\n");
    repo.write("b.c", "int b;\n\tint side;\n");
    repo.write("notes.txt", "side\n");
    repo.commit_all();
    repo.git({"checkout", "-q", "main"});
    repo.write("a.c", "int a;\n\tint main;\n");
    repo.write("notes.txt", "main\n");
    repo.commit_all();
    ChildResult merge = repo.git({"merge", "-q", "side"}, false);
    ASSERT_EQ(merge.status, 1) << merge.err;
}

TEST(Candidates, UnresolvedConflictsAreSkippedAndNamedOnce)
{
    const std::string skipping = "skipping a.c: unresolved merge conflict\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {{"--diff"}, 1, skipping, {"--lines=2:2 --assume-filename=b.c"}},
        // Staged, b.c holds only the other branch's lines, which are not the committer's to format.
        {{"--diff", "--staged"}, 0, skipping, {}},
        {{"--diff", "-q"}, 1, "", {"--lines=2:2 --assume-filename=b.c"}},
        {{"--diff", "--staged", "-q"}, 0, "", {}},
        {{"--diff", "--", "a.c"}, 0, skipping, {}},
        {{"--diff", "--staged", "a.c"}, 0, skipping, {}},
        {{"--diff", "--", "notes.txt"}, 0, "", {}},
        // Applying: the unstaged-changes check never sees the conflict, which stays as it is.
        {{}, 1, skipping, {"--lines=2:2 --assume-filename=b.c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        TempRepo repo;
        make_conflict(repo);
        const std::string conflicted = repo.read("a.c");
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(c.args);

        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(formatting_calls(repo), c.calls);
        EXPECT_EQ(repo.read("a.c"), conflicted);
        EXPECT_EQ(repo.formatter_log().find("a.c"), std::string::npos) << repo.formatter_log();
        if (c.args.empty()) {
            EXPECT_EQ(result.out, "changed files:\n    b.c\n" + k_undo_line);
            EXPECT_EQ(repo.read("b.c"), "int b;\n    int side;\n");
        }
        index.expect_untouched();
    }
}

// The name of a skipped file is quoted as in every other message, so that no control character
// reaches the terminal.
TEST(Candidates, TheNameOfASkippedConflictIsQuoted)
{
    TempRepo repo;
    const std::string name = "tab\there.c";
    repo.write(name, "int a;\n");
    repo.commit_all();
    repo.git({"checkout", "-q", "-b", "side"});
    repo.write(name, "int a;\n\tint side;\n");
    repo.commit_all();
    repo.git({"checkout", "-q", "main"});
    repo.write(name, "int a;\n\tint main;\n");
    repo.commit_all();
    ASSERT_EQ(repo.git({"merge", "-q", "side"}, false).status, 1);
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({"--diff"});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "skipping \"tab\\there.c\": unresolved merge conflict\n");
    index.expect_untouched();
}

TEST(Candidates, ConflictsAreListedAmongTheIgnoredFilesWhenVerbose)
{
    TempRepo repo;
    make_conflict(repo);
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({"--diff", "-v", "--", "a.c"});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "skipping a.c: unresolved merge conflict\n" + k_ignoring_header + "\n    a.c\n");
    EXPECT_EQ(result.out, "no modified files to format\n");
    index.expect_untouched();
}

// in/i.c inside the sparse cone, out/o.c outside it; both differ from the first commit.
void make_sparse_checkout(TempRepo& repo, bool sparse_index)
{
    repo.write("in/i.c", "int i;\n");
    repo.write("out/o.c", "int o;\n");
    repo.commit_all();
    repo.write("in/i.c", "int i;\n\tint i2;\n");
    repo.write("out/o.c", "int o;\n\tint o2;\n");
    repo.commit_all();
    std::vector<std::string> words = {"sparse-checkout", "set", "--cone"};
    if (sparse_index) {
        words.push_back("--sparse-index");
    }
    words.push_back("in");
    repo.git(words);
    ASSERT_FALSE(repo.exists("out/o.c"));
}

// Outside the cone the working tree has no file: in the working-tree mode such a file is no
// candidate; the index and the commits still hold it, so there it is formatted and shown.
TEST(Candidates, FilesOutsideASparseCheckoutAreFormattedOnlyWhereTheyExist)
{
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"working tree", {"--diff", "HEAD~1"}, {"--lines=2:2 --assume-filename=in/i.c"}},
        {"staged", {"--diff", "--staged", "HEAD~1"},
         {"--lines=2:2 --assume-filename=in/i.c", "--lines=2:2 --assume-filename=out/o.c"}},
        {"commits", {"--diff", "HEAD~1", "HEAD"},
         {"--lines=2:2 --assume-filename=in/i.c", "--lines=2:2 --assume-filename=out/o.c"}},
    };
    for (bool sparse_index : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (sparse_index ? " with a sparse index" : ""));
            TempRepo repo;
            make_sparse_checkout(repo, sparse_index);
            UserIndexCheck index(repo);
            // One file at a time, so that the calls come in file order.
            std::vector<std::string> args{"--jobs=1"};
            args.insert(args.end(), c.args.begin(), c.args.end());

            ChildResult result = repo.run_tool(args);

            EXPECT_EQ(result.status, 1) << result.err;
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(formatting_calls(repo), c.calls);
            EXPECT_EQ(result.out.find("diff --git a/in/i.c b/in/i.c\n") != std::string::npos, true) << result.out;
            EXPECT_EQ(result.out.find("diff --git a/out/o.c b/out/o.c\n") != std::string::npos, c.calls.size() == 2)
                << result.out;
            index.expect_untouched();
        }
    }
}

TEST(Candidates, ApplyingInASparseCheckoutWritesOnlyTheConeInTheWorkingTreeMode)
{
    TempRepo repo;
    make_sparse_checkout(repo, false);
    UserIndexCheck index(repo);

    ChildResult result = repo.run_tool({"HEAD~1"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "changed files:\n    in/i.c\n" + k_undo_line);
    EXPECT_EQ(repo.read("in/i.c"), "int i;\n    int i2;\n");
    EXPECT_FALSE(repo.exists("out/o.c"));
    index.expect_untouched();
}

// l.c: staged as a file, a symbolic link in the working tree. k.c: staged as a link, a file in
// the working tree. Each side is judged by what it holds.
TEST(Candidates, SymbolicLinksAreJudgedByTheSideBeingFormatted)
{
    struct Case {
        std::string name;
        bool commit;
        std::vector<std::string> args;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"working tree: the file system", false, {"--diff"}, {"--lines=1:1 --assume-filename=k.c"}},
        {"staged: the staged entry", false, {"--diff", "--staged"}, {"--lines=1:1 --assume-filename=l.c"}},
        {"commits: the commit's tree", true, {"--diff", "HEAD~1", "HEAD"}, {"--lines=1:1 --assume-filename=l.c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempRepo repo;
        repo.write("target.c", "int t;\n");
        repo.commit_all();
        repo.write("l.c", "\tINT Y;\n");
        repo.git({"add", "l.c"});
        fs::create_symlink("target.c", repo.path("k.c"));
        repo.git({"add", "k.c"});
        if (c.commit) {
            repo.git({"commit", "-q", "-m", "links"});
        }
        fs::remove(repo.path("l.c"));
        fs::create_symlink("target.c", repo.path("l.c"));
        fs::remove(repo.path("k.c"));
        repo.write("k.c", "\tint k;\n");
        UserIndexCheck index(repo);

        ChildResult result = repo.run_tool(c.args);

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(formatting_calls(repo), c.calls);
        EXPECT_EQ(result.out.find("target.c"), std::string::npos) << result.out;
        index.expect_untouched();
    }
}

// A SHA-256 repository that abbreviates no object id: the mode of a retargeted link comes from
// an index line of 143 bytes, and the root commit's change starts at this hash function's empty
// tree.
TEST(Candidates, ModesOfFullSha256ObjectIdsAreRead)
{
    TempRepo repo;
    fs::remove_all(repo.path(".git"));
    repo.git({"init", "-q", "-b", "main", "--object-format=sha256"});
    repo.git({"config", "core.abbrev", "no"});
    repo.write("a.c", "int a;\n");
    repo.write("t.c", "\tint t;\n");
    fs::create_symlink("t.c", repo.path("l.c"));
    repo.commit_all();
    fs::remove(repo.path("l.c"));
    fs::create_symlink("u.c", repo.path("l.c"));
    repo.write("a.c", "int a;\n\tint b;\n");
    repo.git({"add", "a.c", "l.c"});
    UserIndexCheck index(repo);

    ChildResult staged = repo.run_tool({"--diff", "--staged"});
    EXPECT_EQ(staged.status, 1) << staged.err;
    EXPECT_EQ(formatting_calls(repo), (std::vector<std::string>{"--lines=2:2 --assume-filename=a.c"}));
    index.expect_untouched();

    repo.commit_all();
    UserIndexCheck committed_index(repo);
    repo.clear_formatter_log();
    ChildResult last_commit = repo.run_tool({"--diff", "HEAD^!"});
    EXPECT_EQ(last_commit.status, 1) << last_commit.err;
    EXPECT_EQ(formatting_calls(repo), (std::vector<std::string>{"--lines=2:2 --assume-filename=a.c"}));

    // The root commit's change starts at this hash function's empty tree.
    repo.clear_formatter_log();
    ChildResult root = repo.run_tool({"--diff", "--jobs=1", "HEAD~1^!"});
    EXPECT_EQ(root.status, 1) << root.err;
    EXPECT_EQ(formatting_calls(repo), (std::vector<std::string>{"--lines=1:1 --assume-filename=a.c",
                                                                "--lines=1:1 --assume-filename=t.c"}));
    committed_index.expect_untouched();
}

}  // namespace
}  // namespace gvf::testing
