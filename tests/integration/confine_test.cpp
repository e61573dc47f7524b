// Confining the formatting to the changed lines: every way of showing or applying it in every
// mode, the same run without it, a second run, the verbose counts, a file whose edits outside
// change code, the settings, and the contents and repositories where diffs go wrong.
//
// The stand-in's "spill,join,separate" style edits beyond its ranges. The change edits lines 4,
// 9 and 14 of a.c; the formatter's edits are then
//   - line 2 re-indented and line 6's trailing blanks stripped: wholly outside, left out;
//   - line 4's trailing blanks stripped: inside, kept;
//   - lines 8 and 9 joined: one edit over the edge of the range at 9, kept whole;
//   - an empty line inserted after line 14: at the range's edge, kept.

#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <map>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

using Lines = std::vector<std::string>;

const std::string k_style = "--style=spill,join,separate";

// Puts `ending` after every line, the last one too. Contents that must stop without a line end are
// therefore spelled out as literals instead of built here.
std::string text_of(const Lines& lines, const std::string& ending = "\n")
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + ending;
    }
    return text;
}

Lines base_lines()
{
    return {"int a;", "\tint b;", "int c;", "int d;", "int e;", "int f;  ", "int g;", "f(x,", "  y);", "int h;",
            "int i;", "int j;", "int k;", "int g() { return 1; }", "int l;", "int m;", "int n;", "int o;", "int p;",
            "int q;"};
}

Lines changed_lines()
{
    Lines lines = base_lines();
    lines[3] = "int dd;  ";
    lines[8] = "  yy);";
    lines[13] = "int g() { return 2; }";
    return lines;
}

// The changed content with the kept edits and, with `all`, the left-out ones too.
Lines formatted_lines(bool all)
{
    Lines lines = changed_lines();
    lines[3] = "int dd;";
    if (all) {
        lines[1] = "    int b;";
        lines[5] = "int f;";
    }
    lines.insert(lines.begin() + 14, "");
    lines[7] = "f(x, yy);";
    lines.erase(lines.begin() + 8);
    return lines;
}

// The expected removed and added lines in file order. The join shows as two removals and one
// addition, and the lone "+" is the inserted empty line.
const Lines k_confined_changes = {"-int dd;  ", "+int dd;", "-f(x,", "-  yy);", "+f(x, yy);", "+"};
const Lines k_full_changes = {"-\tint b;", "+    int b;", "-int dd;  ", "+int dd;", "-int f;  ",
                              "+int f;",   "-f(x,",        "-  yy);",    "+f(x, yy);", "+"};

// Where the change sits when the tool runs: in both the index and the working tree, in both with a
// further edit in the working tree alone, or in a second commit.
enum class Start { staged_edit, unstaged_edit_beside, committed };

// Commits the base lines, then stages the changed ones. Files written to the repository before the
// call go into the same first commit, which the verbose test relies on for b.c.
void prepare(TempRepo& repo, Start start, const std::string& name = "a.c")
{
    repo.write(name, text_of(base_lines()));
    repo.commit_all();
    repo.write(name, text_of(changed_lines()));
    repo.git({"add", name});
    if (start == Start::unstaged_edit_beside) {
        Lines lines = changed_lines();
        lines.back() = "int q; // not staged";
        repo.write(name, text_of(lines));
    } else if (start == Start::committed) {
        repo.commit_all();
    }
}

// What a case looks at: the diff printed, the summary line printed, or a.c as it stands in the
// working tree afterwards.
enum class Check { diff, diffstat, file };

TEST(Confine, EveryWayOfShowingOrApplyingInEveryMode)
{
    struct Case {
        const char* name;
        Start start;
        Lines args;
        Check check;
        // Standard input for the run. For the --patch rows the single answer "a" has to be enough
        // to take every edit, since the whole expected file is compared.
        std::string input = "";
    };
    const std::vector<Case> cases = {
        {"working tree, diff", Start::staged_edit, {"--diff"}, Check::diff},
        {"working tree, diffstat", Start::staged_edit, {"--diffstat"}, Check::diffstat},
        {"working tree, applied", Start::staged_edit, {}, Check::file},
        {"working tree, hunk by hunk", Start::staged_edit, {"--patch"}, Check::file, "a\n"},
        {"working tree, merged into an unstaged edit", Start::unstaged_edit_beside, {"--merge"}, Check::file},
        {"staged, diff", Start::staged_edit, {"--staged", "--diff"}, Check::diff},
        {"staged, applied", Start::staged_edit, {"--staged"}, Check::file},
        {"staged, merged into an unstaged edit", Start::unstaged_edit_beside, {"--staged", "--merge"}, Check::file},
        {"staged, hunk by hunk", Start::staged_edit, {"--staged", "--patch"}, Check::file, "a\n"},
        {"two commits, diff", Start::committed, {"--diff", "HEAD~", "HEAD"}, Check::diff},
        {"a range, diff", Start::committed, {"--diff", "HEAD^!"}, Check::diff},
    };
    for (const Case& row : cases) {
        // Each case also runs without --confine. That run shows the formatter really does make the
        // edits outside the ranges; otherwise the confined expectation could hold just because
        // there was nothing to leave out.
        for (bool confine : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (confine ? ", confined" : ", not confined"));
            TempRepo repo;
            prepare(repo, row.start);
            // Made after prepare, which itself stages files, and before the run, so that only what
            // the tool does to the index counts. This holds for the --staged rows as well: their
            // result is expected in the working tree's a.c, with the index left alone.
            UserIndexCheck index(repo);
            ToolRun run;
            run.args = {k_style};
            if (confine) {
                run.args.push_back("--confine");
            }
            // The row's own words come last because they may end in revisions, such as HEAD~ and
            // HEAD.
            run.args.insert(run.args.end(), row.args.begin(), row.args.end());
            run.input = row.input;

            ChildResult result = repo.run_tool_with(run);

            // Status 1 means there was formatting to show or apply. The tests below expect 0 when
            // nothing is left to format and 2 for a bad setting.
            EXPECT_EQ(result.status, 1) << result.err;
            switch (row.check) {
            case Check::diff:
                EXPECT_EQ(diff_changes(result.out), confine ? k_confined_changes : k_full_changes) << result.out;
                break;
            case Check::diffstat:
                EXPECT_NE(result.out.find(confine ? " 1 file changed, 3 insertions(+), 3 deletions(-)\n"
                                                  : " 1 file changed, 5 insertions(+), 5 deletions(-)\n"),
                          std::string::npos)
                    << result.out;
                break;
            case Check::file: {
                Lines expected = formatted_lines(!confine);
                // The unstaged edit must survive the formatting. It is still the last line, since
                // the insertion and the join both happen above it.
                if (row.start == Start::unstaged_edit_beside) {
                    expected.back() = "int q; // not staged";
                }
                EXPECT_EQ(repo.read("a.c"), text_of(expected));
                break;
            }
            }
            index.expect_untouched();
            expect_no_scratch_directory(repo);
        }
    }
}

TEST(Confine, ASecondRunLeavesTheSameEditsOut)
{
    TempRepo repo;
    prepare(repo, Start::staged_edit);
    ChildResult first = repo.run_tool({k_style, "--confine"});
    ASSERT_EQ(first.status, 1) << first.err;
    const std::string confined = repo.read("a.c");
    // Stages the formatted file, as otherwise the index would still hold the unformatted change
    // and the --staged run would find edits to make.
    repo.git({"add", "a.c"});

    // The three runs can share one repository because none of them may alter a.c, which the last
    // check of each round confirms.
    for (const Lines& args : {Lines{}, Lines{"--diff"}, Lines{"--staged"}}) {
        SCOPED_TRACE(args.empty() ? "applied" : args[0]);
        Lines words = {k_style, "--confine"};
        words.insert(words.end(), args.begin(), args.end());
        ChildResult again = repo.run_tool(words);

        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, "varn-format did not modify any files\n");
        EXPECT_EQ(again.err, "");
        EXPECT_EQ(repo.read("a.c"), confined);
    }
}

TEST(Confine, VerboseCountsTheEditsLeftOutPerFile)
{
    TempRepo repo;
    // b.c: its one edit is inside the change.
    repo.write("b.c", "int a;\n");
    // Called after b.c is first written, so that its commit takes in both files and the later edit
    // of b.c is a change to a committed file.
    prepare(repo, Start::staged_edit);
    repo.write("b.c", "int b;  \n");
    repo.git({"add", "b.c"});

    ChildResult result = repo.run_tool({k_style, "--confine", "--diff", "-v"});

    EXPECT_EQ(result.status, 1) << result.err;
    // With --diff the verbose lines go to standard error.
    EXPECT_NE(result.err.find("Edits outside the changed lines left out:\n"
                              "    a.c: 2 of 5 edits left out\n"
                              "    b.c: 0 of 1 edits left out\n"),
              std::string::npos)
        << result.err;
    // The verbose output names two trees. They must differ here, because two of the edits to a.c
    // are left out of the confined one.
    std::string confined_tree = verbose_value(result.err, "confined tree");
    EXPECT_NE(confined_tree, "");
    EXPECT_NE(confined_tree, verbose_value(result.err, "new tree"));
    EXPECT_EQ(diff_changes(result.out), (Lines{"-int dd;  ", "+int dd;", "-f(x,", "-  yy);", "+f(x, yy);", "+",
                                               "-int b;  ", "+int b;"}));
    // Reads a.c from the confined tree itself, so the stored content is checked and not just the
    // diff printed from it.
    EXPECT_EQ(repo.git({"show", confined_tree + ":a.c"}).out, text_of(formatted_lines(false)));
}

// The includes sorted: the line moved to the top lies outside the change, and leaving it out
// would duplicate an include, so every edit of the file is kept.
TEST(Confine, AnEditOutsideThatChangesCodeKeepsEveryEditOfItsFile)
{
    TempRepo repo;
    repo.write("a.c", "#include <b>\n#include <c>\nint x;\n\tint y;\nint z;  \n");
    repo.write("other.c", text_of(base_lines()));
    repo.commit_all();
    repo.write("a.c", "#include <b>\n#include <c>\n#include <a>\n\tint y;\nint z;  \n");
    repo.write("other.c", text_of(changed_lines()));
    repo.git({"add", "-A"});

    ChildResult result = repo.run_tool({"--style=sort-includes,spill,join,separate", "--confine", "-v"});

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.out.find("    a.c: 0 of 3 edits left out: an edit outside the changed lines changes more than "
                              "blanks, so all are kept\n"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(repo.read("a.c"), "#include <a>\n#include <b>\n#include <c>\n\tint y;\nint z;\n");
    // The other file is confined as ever.
    EXPECT_EQ(repo.read("other.c"), text_of(formatted_lines(false)));
}

TEST(Confine, OnlyEditsLeftOutIsNothingToFormat)
{
    // Line 4 alone changes, and is formatted already: the formatter's only edits are outside.
    for (const Lines& args : {Lines{"--diff"}, Lines{}, Lines{"--diff", "HEAD~", "HEAD"}}) {
        // Two of the rows start with --diff, so the number of words is added to tell them apart in
        // a failure message.
        SCOPED_TRACE(args.empty() ? "applied" : args[0] + " " + std::to_string(args.size()));
        TempRepo repo;
        repo.write("a.c", text_of(base_lines()));
        repo.commit_all();
        Lines lines = base_lines();
        lines[3] = "int dd;";
        repo.write("a.c", text_of(lines));
        repo.git({"add", "a.c"});
        // Only the row that names two revisions has three words. It needs the change committed, so
        // that it is what lies between HEAD~ and HEAD.
        if (args.size() == 3) {
            repo.commit_all();
        }
        Lines words = {k_style, "--confine"};
        words.insert(words.end(), args.begin(), args.end());

        ChildResult result = repo.run_tool(words);

        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "varn-format did not modify any files\n");
        EXPECT_EQ(repo.read("a.c"), text_of(lines));
    }
}

TEST(Confine, TheSettingAndItsOverrides)
{
    // The cases cover the spellings of a boolean, the options that override the setting, and a bad
    // value. `confined` is not looked at in the row with status 2, which prints no diff to
    // compare. The last row shows that --confine on the command line makes even a bad value
    // harmless.
    struct Case {
        const char* name;
        std::optional<std::string> setting;  // nullopt: a bare key
        Lines args;
        int status;
        bool confined;
    };
    const std::vector<Case> cases = {
        {"set to true", "true", {}, 1, true},
        {"written without a value", std::nullopt, {}, 1, true},
        {"set to 0", "0", {}, 1, false},
        {"overridden by --no-confine", "yes", {"--no-confine"}, 1, false},
        {"off, and --confine", "off", {"--confine"}, 1, true},
        {"not a boolean", "maybe", {}, 2, false},
        {"not a boolean, and --confine", "maybe", {"--confine"}, 1, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        prepare(repo, Start::staged_edit);
        if (row.setting) {
            repo.git({"config", "varnFormat.confine", *row.setting});
        } else {
            // Git reads a key without "=" as true. `git config` with a key and no value would look
            // the key up instead of writing it, so the bare key is appended to the file by hand.
            repo.write(".git/config", repo.read(".git/config") + "[varnFormat]\n\tconfine\n");
        }
        Lines words = {k_style, "--diff"};
        words.insert(words.end(), row.args.begin(), row.args.end());

        ChildResult result = repo.run_tool(words);

        EXPECT_EQ(result.status, row.status) << result.err;
        if (row.status == 2) {
            EXPECT_NE(result.err.find("error: bad value for the configuration key varnFormat.confine: not a boolean\n"),
                      std::string::npos)
                << result.err;
        } else {
            EXPECT_EQ(diff_changes(result.out), row.confined ? k_confined_changes : k_full_changes) << result.out;
        }
    }
}

// The edits come from a diff whose options the user's settings and attributes never change.
TEST(Confine, TheUsersDiffSettingsChangeNoEdit)
{
    struct Case {
        const char* name;
        Lines settings;
        std::string attributes;
        std::map<std::string, std::string> env;
    };
    // Settings that would alter or break an ordinary `git diff`. For example, diff.external names
    // the program `false`, which fails whenever it is run, and diff.noprefix drops the a/ and b/
    // before file names.
    const std::vector<Case> cases = {
        {"an external diff", {"diff.external=false"}, "", {}},
        {"colour always", {"color.ui=always", "color.diff=always"}, "", {}},
        {"GIT_DIFF_OPTS", {}, "", {{"GIT_DIFF_OPTS", "--unified=9"}}},
        {"another algorithm, no heuristic, more context",
         {"diff.algorithm=patience", "diff.indentHeuristic=false", "diff.context=9", "diff.interHunkContext=9"},
         "",
         {}},
        {"other prefixes", {"diff.noprefix=true", "diff.mnemonicPrefix=true", "diff.relative=true"}, "", {}},
        {"a text conversion", {"diff.upper.textconv=tr a-z A-Z"}, "*.c diff=upper\n", {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        prepare(repo, Start::staged_edit);
        for (const std::string& setting : row.settings) {
            // Splits at the first "=": "diff.context=9" has it at index 12, giving the key
            // "diff.context" and the value "9".
            std::size_t equals = setting.find('=');
            repo.git({"config", setting.substr(0, equals), setting.substr(equals + 1)});
        }
        // Attributes kept under .git/info apply to the repository without adding a file to the
        // working tree or to the change.
        repo.write(".git/info/attributes", row.attributes);
        ToolRun run;
        run.args = {k_style, "--confine"};
        run.env = row.env;

        ChildResult result = repo.run_tool_with(run);

        EXPECT_EQ(result.status, 1) << result.err;
        // The formatting is applied and the file compared, not a printed diff, so the outcome
        // shows which edits were chosen whatever the settings do to diff output.
        EXPECT_EQ(repo.read("a.c"), text_of(formatted_lines(false)));
    }
}

// Contents and repositories where a diff is easy to misread.
TEST(Confine, LineEndsRenamesDeletionsAndObjectFormats)
{
    struct Case {
        const char* name;
        std::string base;
        std::string changed;
        std::string confined;
        // Rows leave this at 1 unless confining leaves nothing to apply, as in the deletion row,
        // whose expected content equals the changed content.
        int status = 1;
    };
    // In the CRLF row the joined line and the inserted empty line must end in "\r\n" as well,
    // since text_of gives every expected line that ending.
    const std::vector<Case> cases = {
        {"CRLF lines", text_of(base_lines(), "\r\n"), text_of(changed_lines(), "\r\n"),
         text_of(formatted_lines(false), "\r\n")},
        // Line 6, left out, is the last line and has no line end; so has line 4, kept.
        {"no line end at the end", "int a;\n\tint b;\nint c;\nint d;\nint e;\nint f;  ",
         "int a;\n\tint b;\nint c;\nint dd;  \nint e;\nint f;  ", "int a;\n\tint b;\nint c;\nint dd;\nint e;\nint f;  "},
        {"no line end on the changed last line", "int a;\n\tint b;\nint c;\nint d;",
         "int a;\n\tint b;\nint c;\nint dd;  ", "int a;\n\tint b;\nint c;\nint dd;"},
        // Lines 9 and 10 deleted: the formatter is given line 8, which the change did not touch,
        // so its formatting is left out like the spilled edits.
        {"a change that only deleted lines", "int a;\nint b;\nint c;\nint d;\nint e;\n\tint f;\nint g;\nint h;  \nint i;\nint j;\nint k;\nint l;\n",
         "int a;\nint b;\nint c;\nint d;\nint e;\n\tint f;\nint g;\nint h;  \nint k;\nint l;\n",
         "int a;\nint b;\nint c;\nint d;\nint e;\n\tint f;\nint g;\nint h;  \nint k;\nint l;\n", 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        repo.write("a.c", row.base);
        repo.commit_all();
        repo.write("a.c", row.changed);
        repo.git({"add", "a.c"});

        ChildResult result = repo.run_tool({k_style, "--confine"});

        EXPECT_EQ(result.status, row.status) << result.err;
        EXPECT_EQ(repo.read("a.c"), row.confined);
    }

    {
        SCOPED_TRACE("a file renamed with its edits");
        TempRepo repo;
        prepare(repo, Start::staged_edit);
        repo.git({"mv", "a.c", "moved.c"});

        ChildResult result = repo.run_tool({k_style, "--confine", "--diff"});

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.out.find("+++ b/moved.c\n"), std::string::npos) << result.out;
        EXPECT_EQ(diff_changes(result.out), k_confined_changes) << result.out;
    }
    {
        SCOPED_TRACE("SHA-256");
        TempRepo repo;
        // A repository's object format is fixed when it is created, so .git is removed and made
        // anew before prepare commits anything. Object names then have 64 hex digits instead of
        // 40, which matters to whatever reads them out of a diff.
        std::filesystem::remove_all(repo.path(".git"));
        repo.git({"init", "-q", "--object-format=sha256", "-b", "main"});
        prepare(repo, Start::staged_edit);

        ChildResult result = repo.run_tool({k_style, "--confine"});

        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(repo.read("a.c"), text_of(formatted_lines(false)));
    }
}

}  // namespace
}  // namespace gvf::testing
