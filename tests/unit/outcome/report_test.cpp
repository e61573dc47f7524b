/*
 * Checks how formatter hunks are reported, first as single hunks and sentences, then as whole
 * GitHub, GitLab, SARIF and JSON documents. Most tests share the Fixture's five files, whose six
 * hunks cover changes, insertions, deletions and difficult names. write_report drives a writer: it
 * adds the files in order, calls finish and returns the collected document. GitHub's output is
 * compared as text, while the other formats are mostly read back through JsonValue, so their
 * spacing does not matter.
 */
#include "outcome/github_summary.hpp"
#include "outcome/json_text.hpp"
#include "outcome/report.hpp"
#include "support/json_value.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gvf::outcome {
namespace {

using gvf::testing::JsonValue;
using gvf::testing::parsed_json;
using Lines = std::vector<std::string>;
using Kind = ReportedHunk::Kind;

const std::string k_old = std::string(40, '1');
const std::string k_new = std::string(40, '2');

// Gives each file the same mode and ids, so that the documents differ from file to file only by
// name and edits.
trees::FileEdits file_edits(const std::string& name, std::vector<trees::Edit> edits)
{
    return trees::FileEdits{name, "100644", k_old, k_new, false, std::move(edits)};
}

// Files that hold every shape of hunk and of name a report must handle.
struct Fixture {
    std::vector<trees::FileEdits> edits = {
        // A change, then an insertion after line 6.
        file_edits("src/a.c", {{4, 1, 4, 1, {"\tint f4;\n"}, {"    int f4;\n"}}, {6, 0, 7, 1, {}, {"\n"}}}),
        // Only deleted lines, in a name with blanks and quotes.
        file_edits("dir/sp ace \"q\".c", {{2, 2, 1, 0, {"int v2;\n", "int v3;\n"}, {}}}),
        // The last line, without a line end, and CRLF lines beside it.
        file_edits("noeol.c", {{2, 2, 2, 2, {"int x;  \r\n", "int y; "}, {"int x;\r\n", "int y;"}}}),
        // An insertion at the top, in a name of non-ASCII letters and the workflow commands' separators.
        file_edits("\xC3\xA9,\xC3\xBC:%.c", {{0, 0, 1, 1, {}, {"// head\n"}}}),
        // A name and content that are not valid UTF-8.
        file_edits("bad\xFF.c", {{1, 1, 1, 1, {"char c = '\xE9';  \n"}, {"char c = '\xE9';\n"}}}),
    };
    // Each entry points into edits, so edits must not be reallocated once the constructor has run.
    // A copied Fixture would still point into the one it was copied from.
    std::vector<ReportFile> files;

    Fixture()
    {
        const std::vector<std::vector<std::optional<std::string>>> neighbours = {
            {std::nullopt, "int v6;\n"}, {std::nullopt}, {std::nullopt}, {"int v1;\n"}, {std::nullopt}};
        for (std::size_t i = 0; i < edits.size(); ++i) {
            files.push_back(ReportFile{&edits[i], {"varn-format", "--assume-filename=" + edits[i].name}, neighbours[i], ""});
        }
    }
};

// Returns the document and, when summary is given, appends the job summary to it. Passing nullopt
// as formatter_version stands for a formatter that gave no version.
std::string write_report(ReportFormat format, const std::vector<ReportFile>& files, std::string* summary = nullptr,
                         std::optional<std::string> formatter_version = "varn-format version 9.1.0")
{
    std::string document;
    // Left empty unless a summary is wanted, so the writer is also run without a place to write
    // one.
    ReportSink summary_sink;
    if (summary != nullptr) {
        summary_sink = [summary](std::string_view text) { *summary += text; };
    }
    auto writer = make_report_writer(format, ReportHeader{"0.1.0", formatter_version},
                                     [&](std::string_view text) { document += text; }, summary_sink);
    for (const ReportFile& file : files) {
        writer->add_file(file);
    }
    // Must come before the document is read: the GitHub commands are ordered by size over all
    // files, which can be settled only when the last file has been added.
    writer->finish();
    return document;
}

TEST(Report, HunksAreReportedAsTheLinesTheyReplace)
{
    Fixture fixture;
    struct Case {
        std::size_t file, edit;
        Kind kind;
        std::size_t first, last;
        Lines replacement;
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {0, 0, Kind::change, 4, 4, {"    int f4;\n"}, "varn-format would change line 4"},
        {0, 1, Kind::insertion, 6, 6, {"int v6;\n", "\n"}, "varn-format would insert 1 line after line 6"},
        {1, 0, Kind::deletion, 2, 3, {}, "varn-format would delete lines 2 to 3"},
        {2, 0, Kind::change, 2, 3, {"int x;\r\n", "int y;"}, "varn-format would change lines 2 to 3"},
        {3, 0, Kind::insertion, 1, 1, {"// head\n", "int v1;\n"}, "varn-format would insert 1 line before line 1"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.sentence);
        ReportedHunk hunk = reported_hunk(fixture.files[row.file], row.edit);
        EXPECT_EQ(hunk.kind, row.kind);
        EXPECT_EQ(hunk.first_line, row.first);
        EXPECT_EQ(hunk.last_line, row.last);
        EXPECT_EQ(Lines(hunk.replacement.begin(), hunk.replacement.end()), row.replacement);
        EXPECT_EQ(hunk_sentence(hunk), row.sentence);
    }
    // An insertion at the top of an empty file has no line to take in.
    trees::FileEdits empty = file_edits("empty.c", {{0, 0, 1, 1, {}, {"x\n"}}});
    ReportedHunk into_empty = reported_hunk(ReportFile{&empty, {}, {std::nullopt}, ""}, 0);
    EXPECT_EQ(into_empty.first_line, 1U);
    EXPECT_EQ(Lines(into_empty.replacement.begin(), into_empty.replacement.end()), Lines{"x\n"});
}

TEST(Report, EveryFormatHasAnEmptyReport)
{
    struct Case {
        ReportFormat format;
        std::string document;
    };
    // GitHub's document has not even its closing notice when there are no hunks. GitLab's must
    // still be a valid JSON array.
    const std::vector<Case> cases = {
        {ReportFormat::github, ""},
        {ReportFormat::gitlab, "[]\n"},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(write_report(row.format, {}), row.document);
    }
    // These two formats also carry details of the tool, so they are parsed and only their list of
    // findings must be empty.
    JsonValue sarif = parsed_json(write_report(ReportFormat::sarif, {}));
    EXPECT_EQ(sarif["runs"][0]["results"].size(), 0U);
    JsonValue json = parsed_json(write_report(ReportFormat::json, {}));
    EXPECT_EQ(json["files"].size(), 0U);
    std::string summary;
    // The job summary is where a GitHub run without hunks says that nothing needs formatting, so
    // it is written even with no file added.
    write_report(ReportFormat::github, {}, &summary);
    EXPECT_EQ(summary, "### git-varn-format\n\nNo formatting needed (varn-format version 9.1.0).\n\n");
}

TEST(Report, GithubCommandsComeLargestFirstAndEscaped)
{
    Fixture fixture;
    std::string summary;
    // A hunk's size is its old and new lines together, 2 + 2 for noeol.c. A workflow command is
    // one line, so line breaks in the text become %0D and %0A, and the last line's end is dropped:
    // "int v6;\n\n" gives "int v6;%0A". In file and title the comma, colon and percent sign are
    // escaped too, because they would break up the properties.
    std::string document = write_report(ReportFormat::github, fixture.files, &summary);
    // Sizes: 4 lines, then 2 (in the diff's order), then 1.
    EXPECT_EQ(document,
              "::error file=noeol.c,line=2,endLine=3,title=varn-format would change lines 2 to 3 "
              "(varn-format --assume-filename=noeol.c)::int x;%0D%0Aint y;\n"
              "::error file=src/a.c,line=4,endLine=4,title=varn-format would change line 4 "
              "(varn-format --assume-filename=src/a.c)::    int f4;\n"
              "::error file=dir/sp ace \"q\".c,line=2,endLine=3,title=varn-format would delete lines 2 to 3 "
              "(varn-format --assume-filename=dir/sp ace \"q\".c)::the formatted content has no lines here\n"
              "::error file=bad\xEF\xBF\xBD.c,line=1,endLine=1,title=varn-format would change line 1 "
              "(varn-format --assume-filename=bad\xEF\xBF\xBD.c)::char c = '\xEF\xBF\xBD';\n"
              "::error file=src/a.c,line=6,endLine=6,title=varn-format would insert 1 line after line 6 "
              "(varn-format --assume-filename=src/a.c)::int v6;%0A\n"
              "::error file=\xC3\xA9%2C\xC3\xBC%3A%25.c,line=1,endLine=1,title=varn-format would insert 1 line "
              "before line 1 (varn-format --assume-filename=\xC3\xA9%2C\xC3\xBC%3A%25.c)::// head%0Aint v1;\n"
              "::notice::git-varn-format: 6 hunks in 5 files need formatting (varn-format version 9.1.0)\n");
    // The summary lists the files in the order they were added, not by size, and shows names as
    // code spans without percent escapes. The comparison stops where the diff block starts.
    EXPECT_EQ(summary.substr(0, summary.find("```diff")),
              "### git-varn-format\n\n6 hunks in 5 files need formatting (varn-format version 9.1.0):\n\n"
              "- `src/a.c`: 2 hunks\n- `dir/sp ace \"q\".c`: 1 hunk\n- `noeol.c`: 1 hunk\n"
              "- `\xC3\xA9,\xC3\xBC:%.c`: 1 hunk\n- `bad\xEF\xBF\xBD.c`: 1 hunk\n\n");
    // As in a unified diff, a count of 1 is left out and a count of 0 is written, so the insertion
    // reads "-6,0 +7". The next file follows in the same block.
    EXPECT_NE(summary.find("```diff\n--- a/src/a.c\n+++ b/src/a.c\n@@ -4 +4 @@\n-\tint f4;\n+    int f4;\n"
                           "@@ -6,0 +7 @@\n+\n--- a/dir/sp ace"),
              std::string::npos)
        << summary;
    // Neither the old nor the new last line has a line end, so the marker must follow each of
    // them. The carriage returns of the CRLF lines stay in the diff.
    EXPECT_NE(summary.find("@@ -2,2 +2,2 @@\n-int x;  \r\n-int y; \n\\ No newline at end of file\n+int x;\r\n"
                           "+int y;\n\\ No newline at end of file\n"),
              std::string::npos)
        << summary;
}

TEST(Report, GithubSummaryIsCutToWhatAJobSummaryHolds)
{
    std::vector<trees::FileEdits> edits;
    // Each diff holds this line twice, so a thousand files come to some 2 MB, enough to make the
    // summary go over its budget.
    std::string long_line(1000, 'x');
    for (int i = 0; i < 1000; ++i) {
        std::string name = std::string("f").append(std::to_string(i)).append(".c");
        edits.push_back(file_edits(name, {{1, 1, 1, 1, {long_line + " \n"}, {long_line + "\n"}}}));
    }
    // Filled in a loop of its own, after edits is complete: push_back may move the elements, and
    // pointers taken earlier would then dangle.
    std::vector<ReportFile> files;
    for (const trees::FileEdits& file : edits) {
        files.push_back(ReportFile{&file, {"varn-format"}, {std::nullopt}, ""});
    }
    std::string summary;
    write_report(ReportFormat::github, files, &summary);
    // Up to 1024 bytes may come on top of the budget. The counts must still be those of the whole
    // run, although the lists are cut.
    EXPECT_LE(summary.size(), k_summary_budget + 1024);
    EXPECT_NE(summary.find("1000 hunks in 1000 files need formatting"), std::string::npos);
    EXPECT_NE(summary.find("The lists above are cut short"), std::string::npos);
    // The empty line at the end keeps text appended to the same summary later from running into
    // the last paragraph.
    EXPECT_EQ(summary.substr(summary.size() - 2), "\n\n");
}

TEST(Report, SarifGivesEachHunkARegionAndAnExactFix)
{
    Fixture fixture;
    JsonValue log = parsed_json(write_report(ReportFormat::sarif, fixture.files));
    EXPECT_EQ(log["version"].text(), "2.1.0");
    const JsonValue& run = log["runs"][0];
    // The program is the driver and the formatter an extension, so each has its own version. The
    // extension's version is the formatter's answer taken whole.
    EXPECT_EQ(run["tool"]["driver"]["name"].text(), "git-varn-format");
    EXPECT_EQ(run["tool"]["driver"]["version"].text(), "0.1.0");
    EXPECT_EQ(run["tool"]["driver"]["rules"][0]["id"].text(), "GVF001");
    EXPECT_EQ(run["tool"]["extensions"][0]["version"].text(), "varn-format version 9.1.0");
    const JsonValue& results = run["results"];
    ASSERT_EQ(results.size(), 6U);

    // Results form one flat list over the files: src/a.c has results 0 and 1, so the later files
    // are one behind their result. That is why a row gives both indexes.
    struct Case {
        std::size_t result, file;
        std::string uri;
        long long start, end;
        std::vector<long long> deleted;  // start line, start column, end line, end column
        std::string inserted_key, inserted;
    };
    const std::vector<Case> cases = {
        {0, 0, "src/a.c", 4, 4, {4, 1, 5, 1}, "text", "    int f4;\n"},
        {1, 0, "src/a.c", 6, 6, {7, 1, 7, 1}, "text", "\n"},
        {2, 1, "dir/sp%20ace%20%22q%22.c", 2, 3, {2, 1, 4, 1}, "", ""},
        {3, 2, "noeol.c", 2, 3, {2, 1, 3, 8}, "text", "int x;\r\nint y;"},
        {4, 3, "%C3%A9%2C%C3%BC%3A%25.c", 1, 1, {1, 1, 1, 1}, "text", "// head\n"},
        {5, 4, "bad%FF.c", 1, 1, {1, 1, 2, 1}, "binary", "Y2hhciBjID0gJ+knOwo="},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.uri + " " + std::to_string(row.result));
        const JsonValue& result = results[row.result];
        EXPECT_EQ(result["ruleId"].text(), "GVF001");
        EXPECT_EQ(result["level"].text(), "error");
        const JsonValue& location = result["locations"][0]["physicalLocation"];
        EXPECT_EQ(location["artifactLocation"]["uri"].text(), row.uri);
        EXPECT_EQ(location["region"]["startLine"].integer(), row.start);
        EXPECT_EQ(location["region"]["endLine"].integer(), row.end);
        const JsonValue& change = result["fixes"][0]["artifactChanges"][0];
        EXPECT_EQ(change["artifactLocation"]["uri"].text(), row.uri);
        const JsonValue& replacement = change["replacements"][0];
        const JsonValue& deleted = replacement["deletedRegion"];
        EXPECT_EQ((std::vector<long long>{deleted["startLine"].integer(), deleted["startColumn"].integer(),
                                          deleted["endLine"].integer(), deleted["endColumn"].integer()}),
                  row.deleted);
        // An empty key marks a deletion, whose fix must leave insertedContent out altogether and
        // not give it as an empty text.
        EXPECT_EQ(replacement.has("insertedContent"), !row.inserted_key.empty());
        if (!row.inserted_key.empty()) {
            EXPECT_EQ(replacement["insertedContent"][row.inserted_key].text(), row.inserted);
        }
        // The words are JSON strings, so the invalid byte in the last file's name is replaced
        // here; the URI above keeps that byte as %FF.
        EXPECT_EQ(result["properties"]["formatterWords"].texts(),
                  (Lines{"varn-format", "--assume-filename=" + valid_utf8(fixture.edits[row.file].name)}));
    }
    EXPECT_EQ(results[2]["message"]["text"].text(),
              "varn-format would delete lines 2 to 3 (varn-format --assume-filename=dir/sp ace \"q\".c)");
    // Without an answer to --version the formatter is named alone.
    JsonValue unversioned = parsed_json(write_report(ReportFormat::sarif, {}, nullptr, std::nullopt));
    EXPECT_EQ(unversioned["runs"][0]["tool"]["extensions"][0].keys(), Lines{"name"});
}

TEST(Report, GitlabIssuesHaveStableFingerprintsUniqueInTheReport)
{
    Fixture fixture;
    std::string document = write_report(ReportFormat::gitlab, fixture.files);
    // Writing the same files again must give the same bytes, so nothing in an issue, its
    // fingerprint included, may depend on the run.
    EXPECT_EQ(write_report(ReportFormat::gitlab, fixture.files), document);
    JsonValue issues = parsed_json(document);
    ASSERT_EQ(issues.size(), 6U);
    const JsonValue& first = issues[0];
    EXPECT_EQ(first["check_name"].text(), "varn-format");
    EXPECT_EQ(first["severity"].text(), "minor");
    // The description is the bare sentence; the command and the formatter's version are given in
    // the body.
    EXPECT_EQ(first["description"].text(), "varn-format would change line 4");
    EXPECT_EQ(first["location"]["path"].text(), "src/a.c");
    EXPECT_EQ(first["location"]["lines"]["begin"].integer(), 4);
    EXPECT_EQ(first["location"]["lines"]["end"].integer(), 4);
    EXPECT_EQ(first["content"]["body"].text(),
              "`varn-format --assume-filename=src/a.c` (varn-format version 9.1.0) would replace line 4 with:\n\n"
              "```\n    int f4;\n```\n");
    EXPECT_EQ(issues[1]["location"]["lines"]["begin"].integer(), 6);
    // A path is plain text here, not a URI: the comma, colon and percent sign stay as they are,
    // and only the invalid byte is replaced.
    EXPECT_EQ(issues[4]["location"]["path"].text(), "\xC3\xA9,\xC3\xBC:%.c");
    EXPECT_EQ(issues[5]["location"]["path"].text(), "bad\xEF\xBF\xBD.c");

    // The same hunk twice in one file, once more elsewhere in it, and once in another file.
    trees::Edit edit{1, 1, 1, 1, {"int a; \n"}, {"int a;\n"}};
    trees::Edit moved = edit;
    moved.old_start = moved.new_start = 30;
    std::vector<trees::FileEdits> edits = {file_edits("a.c", {edit, moved}), file_edits("b.c", {edit})};
    std::vector<ReportFile> files;
    for (const trees::FileEdits& file : edits) {
        files.push_back(ReportFile{&file, {"varn-format"}, {std::nullopt, std::nullopt}, ""});
    }
    JsonValue repeated = parsed_json(write_report(ReportFormat::gitlab, files));
    std::vector<std::string> fingerprints;
    for (std::size_t i = 0; i < repeated.size(); ++i) {
        fingerprints.push_back(repeated[i]["fingerprint"].text());
        EXPECT_EQ(fingerprints.back().size(), 64U);
    }
    ASSERT_EQ(fingerprints.size(), 3U);
    // The first two are the same content in a.c, so the ordinal of the repeat must tell them
    // apart. The third is the first of its kind in b.c, so there the file's name must make the
    // difference.
    EXPECT_NE(fingerprints[0], fingerprints[1]);
    EXPECT_NE(fingerprints[0], fingerprints[2]);
    EXPECT_NE(fingerprints[1], fingerprints[2]);
    // Moved lines keep their fingerprint: only the content and its ordinal count.
    std::vector<trees::FileEdits> shifted = {file_edits("a.c", {moved})};
    ReportFile shifted_file{&shifted[0], {"varn-format"}, {std::nullopt}, ""};
    EXPECT_EQ(parsed_json(write_report(ReportFormat::gitlab, {shifted_file}))[0]["fingerprint"].text(), fingerprints[0]);
}

TEST(Report, JsonGivesEachFileItsIdsAndHunks)
{
    Fixture fixture;
    // Set for one file only, which shows that an entry has the commit key just when there is a
    // commit: the keys of files[0] below do not include it.
    fixture.files[1].commit = "0123456789abcdef0123456789abcdef01234567";
    JsonValue report = parsed_json(write_report(ReportFormat::json, fixture.files));
    EXPECT_EQ(report["tool"]["version"].text(), "0.1.0");
    EXPECT_EQ(report["formatter"]["version"].text(), "varn-format version 9.1.0");
    const JsonValue& files = report["files"];
    ASSERT_EQ(files.size(), 5U);
    const JsonValue& a = files[0];
    // Compares the whole list of keys, so a key added to or taken from the format must be changed
    // here as well.
    EXPECT_EQ(a.keys(), (Lines{"name", "mode", "old_blob", "new_blob", "binary", "formatter_words", "hunks"}));
    EXPECT_EQ(a["name"].text(), "src/a.c");
    EXPECT_EQ(a["mode"].text(), "100644");
    EXPECT_EQ(a["old_blob"].text(), k_old);
    EXPECT_EQ(a["new_blob"].text(), k_new);
    EXPECT_EQ(a["formatter_words"].texts(), (Lines{"varn-format", "--assume-filename=src/a.c"}));
    ASSERT_EQ(a["hunks"].size(), 2U);
    // A hunk is given in two ways. first_line, last_line and replacement are the reported form,
    // with the neighbour taken in; the old and new fields are the edit itself, so the inserted
    // line alone is in new_lines and old_lines is empty.
    const JsonValue& insertion = a["hunks"][1];
    EXPECT_EQ(insertion["first_line"].integer(), 6);
    EXPECT_EQ(insertion["last_line"].integer(), 6);
    EXPECT_EQ(insertion["replacement"].texts(), (Lines{"int v6;\n", "\n"}));
    EXPECT_EQ(insertion["old_start"].integer(), 6);
    EXPECT_EQ(insertion["old_count"].integer(), 0);
    EXPECT_EQ(insertion["new_start"].integer(), 7);
    EXPECT_EQ(insertion["new_count"].integer(), 1);
    EXPECT_EQ(insertion["old_lines"].texts(), Lines{});
    EXPECT_EQ(insertion["new_lines"].texts(), Lines{"\n"});
    EXPECT_EQ(files[1]["commit"].text(), "0123456789abcdef0123456789abcdef01234567");
    EXPECT_EQ(files[1]["hunks"][0]["replacement"].texts(), Lines{});
    // Line ends are part of the text: the carriage return stays, and the last line is given
    // without an end because the file has none.
    EXPECT_EQ(files[2]["hunks"][0]["old_lines"].texts(), (Lines{"int x;  \r\n", "int y; "}));
    // A name that is not valid UTF-8 is shown with U+FFFD, and its bytes given exactly.
    EXPECT_EQ(files[4]["name"].text(), "bad\xEF\xBF\xBD.c");
    EXPECT_EQ(files[4]["name_bytes"].text(), "626164ff2e63");
    EXPECT_FALSE(files[3].has("name_bytes"));
    JsonValue unversioned = parsed_json(write_report(ReportFormat::json, {}, nullptr, std::nullopt));
    // The key stays and its value is null, unlike in SARIF, where the extension has no version key
    // at all.
    EXPECT_TRUE(unversioned["formatter"]["version"].is_null());
}

// A run that formats several commits gives each entry the commit its content came from.
TEST(Report, EntriesOfACommitNameIt)
{
    trees::FileEdits edits = file_edits("a.c", {{1, 1, 1, 1, {"int a; \n"}, {"int a;\n"}}});
    ReportFile file{&edits, {"varn-format", "a.c"}, {std::nullopt}, "1234567"};
    std::string sentence = "commit 1234567: varn-format would change line 1";
    // The commit is put before the hunk's sentence, and the four formats below are checked for
    // that same commit.
    EXPECT_EQ(entry_sentence(file, reported_hunk(file, 0)), sentence);
    // The title is a property of the workflow command, so the colon after the commit is escaped as
    // %3A.
    EXPECT_NE(write_report(ReportFormat::github, {file}).find(",title=commit 1234567%3A varn-format would change line 1 "),
              std::string::npos);
    EXPECT_EQ(parsed_json(write_report(ReportFormat::gitlab, {file}))[0]["description"].text(), sentence);
    JsonValue result = parsed_json(write_report(ReportFormat::sarif, {file}))["runs"][0]["results"][0];
    EXPECT_EQ(result["properties"]["commit"].text(), "1234567");
    // SARIF's message adds the formatter's words after the sentence, while GitLab's description
    // above ends with the sentence.
    EXPECT_EQ(result["message"]["text"].text(), sentence + " (varn-format a.c)");
    EXPECT_EQ(parsed_json(write_report(ReportFormat::json, {file}))["files"][0]["commit"].text(), "1234567");
}

}  // namespace
}  // namespace gvf::outcome
