// Reports end to end: every format in every mode gives one entry a hunk of the formatting (the
// file, the lines it replaces, the replacement), with names as the format needs them, the
// status of --diff and nothing but the document on standard output; SARIF fixes applied to the
// unformatted content give the formatted content, and the validator accepts the log.

#include "commands/text.hpp"
#include "outcome/json_text.hpp"
#include "support/json_value.hpp"
#include "support/required_program.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace gvf::testing {
namespace {

using Lines = std::vector<std::string>;

// The hex escapes end at the first character that is not a hex digit, so "\xBC" stops before "n".
// The two bytes are one valid UTF-8 character, unlike the lone \xFF in the next name.
const std::string k_unicode_name = "\xC3\xBCnicode.c";
const std::string k_bad_name = "bad\xFF.c";
// The bad name as formats limited to UTF-8 give it: the byte \xFF has become the three bytes of
// U+FFFD. The expected entries use this form, and the SARIF check swaps the exact name back in.
const std::string k_shown_bad_name = "bad\xEF\xBF\xBD.c";
const std::string k_version = "varn-format version 1.0.0-stand-in";

// One entry as each format gives it; `replacement` is left empty where a format has no field
// for it.
struct Entry {
    // Bytes after any unescaping, so that entries read from different formats can be compared
    // directly.
    std::string path;
    // Both line numbers count from 1 in the unformatted content, and `last` is included: one
    // replaced line has first equal to last.
    long long first = 0;
    long long last = 0;
    // Holds its own line ends; empty also stands for a hunk that only deletes lines.
    std::string replacement;

    // A tuple of references into this entry, so it must not outlive it. Equality and order both
    // use it, which keeps them consistent: path bytes first, then line numbers, then replacement.
    auto key() const { return std::tie(path, first, last, replacement); }
    bool operator==(const Entry& other) const { return key() == other.key(); }
    bool operator<(const Entry& other) const { return key() < other.key(); }
};

// GoogleTest finds this by argument-dependent lookup and prints entries with it when a comparison
// fails, so it has to stay in the namespace of Entry.
std::ostream& operator<<(std::ostream& out, const Entry& entry)
{
    return out << entry.path << ":" << entry.first << "-" << entry.last << " [" << entry.replacement << "]";
}

// The files before the change: every name a format must write with care.
void write_base(TempRepo& repo)
{
    // Old lines badly formatted, which only a formatter that edits beyond its ranges touches.
    repo.write("two hunks.c", numbered(10, {{4, "int v4;  "}, {6, "\tint v6;"}}));
    repo.write("quote\"d.c", "int a;\n\nint b;\n");
    repo.write(k_unicode_name, "int u;\nint w;\n");
    repo.write("noeol.c", "int x;\nint y;");
    repo.write("a,b:c%.c", "int p;\n");
    repo.write(k_bad_name, "int q;\n");
}

// The change, whose formatting (styles "separate" and "squeeze") has two hunks in one file, a hunk of deleted lines
// only, a pure insertion, and a last line without a line end.
void write_change(TempRepo& repo)
{
    repo.write("two hunks.c", numbered(10, {{2, "int v2;  "}, {4, "int v4;  "}, {6, "\tint v6;"}, {8, "\tint v8;"}}));
    repo.write("quote\"d.c", "int a;\n\n\n\nint b;\n");
    repo.write(k_unicode_name, "int u;\nvoid f() {\n}\nint w;\n");
    // The last line gets trailing spaces and still no line end, so its replacement must not gain
    // one either.
    repo.write("noeol.c", "int x;\nint y;  ");
    repo.write("a,b:c%.c", "int p;\n\tint p2;\n");
    repo.write(k_bad_name, "int q;\nint q2;  \n");
}

std::vector<Entry> expected_entries()
{
    return {
        {"a,b:c%.c", 2, 2, "    int p2;\n"},   {k_shown_bad_name, 2, 2, "int q2;\n"},
        {"noeol.c", 2, 2, "int y;"},           {"quote\"d.c", 3, 4, ""},
        {"two hunks.c", 2, 2, "int v2;\n"},    {"two hunks.c", 8, 8, "    int v8;\n"},
        {k_unicode_name, 3, 3, "}\n\n"},
    };
}

// Works on a copy, so the caller's list keeps its replacements. A sorted list stays sorted as long
// as no two entries share path and line numbers, which holds for the expected ones.
std::vector<Entry> without_replacements(std::vector<Entry> entries)
{
    for (Entry& entry : entries) {
        entry.replacement.clear();
    }
    return entries;
}

std::vector<Entry> sorted(std::vector<Entry> entries)
{
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Both a URI's percent-encoding and the workflow commands' escapes.
std::string percent_decoded(const std::string& text)
{
    // One pass, so decoded text is not decoded again: "%250A" gives "%0A", not a line end. A "%"
    // with fewer than two characters after it is copied as it is, and std::stoi throws if no hex
    // digit follows.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Reads the shown name, not `name_bytes`, so the bad name comes back with U+FFFD. The replacement
// is an array of lines that carry their own line ends; joining them with nothing between gives
// "}\n\n" for the insertion and "int y;" for the file without a last line end.
std::vector<Entry> json_entries(const JsonValue& report)
{
    std::vector<Entry> entries;
    const JsonValue& files = report["files"];
    for (std::size_t i = 0; i < files.size(); ++i) {
        const JsonValue& hunks = files[i]["hunks"];
        for (std::size_t h = 0; h < hunks.size(); ++h) {
            std::string replacement;
            for (const std::string& line : hunks[h]["replacement"].texts()) {
                replacement += line;
            }
            entries.push_back({files[i]["name"].text(), hunks[h]["first_line"].integer(), hunks[h]["last_line"].integer(),
                               replacement});
        }
    }
    return entries;
}

// Takes the first location of each result in the first run. The replacement stays empty here,
// because the fixes are checked by applying them in expect_fixes_give_the_formatted_content.
std::vector<Entry> sarif_entries(const JsonValue& log)
{
    std::vector<Entry> entries;
    const JsonValue& results = log["runs"][0]["results"];
    for (std::size_t i = 0; i < results.size(); ++i) {
        const JsonValue& location = results[i]["locations"][0]["physicalLocation"];
        entries.push_back({percent_decoded(location["artifactLocation"]["uri"].text()),
                           location["region"]["startLine"].integer(), location["region"]["endLine"].integer(), ""});
    }
    return entries;
}

std::vector<Entry> gitlab_entries(const JsonValue& issues)
{
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < issues.size(); ++i) {
        const JsonValue& location = issues[i]["location"];
        entries.push_back({location["path"].text(), location["lines"]["begin"].integer(),
                           location["lines"]["end"].integer(), ""});
    }
    return entries;
}

// The "::error" commands, unescaped; a message is its replacement without the last line end.
std::vector<Entry> github_entries(const std::string& document)
{
    std::vector<Entry> entries;
    // A message of several lines still fills one line of output, as its line ends are escaped.
    // Lines that are not errors, such as the closing notice, are passed over.
    for (const std::string& line : split_lines(document)) {
        if (line.rfind("::error ", 0) != 0) {
            continue;
        }
        // 8 is the length of "::error ", so the search starts behind the opening colons and finds
        // the pair that ends the properties.
        std::size_t message_at = line.find("::", 8);
        std::map<std::string, std::string> properties;
        std::string property_text = line.substr(8, message_at - 8);
        // The split has to come before the decoding: in "file=a%2Cb%3Ac%25.c,line=2,endLine=2" the
        // escaped comma belongs to the name, and decoding first would cut the name in two.
        for (std::string_view property : commands::split_text(property_text, ',')) {
            std::size_t equals = property.find('=');
            properties[std::string(property.substr(0, equals))] = percent_decoded(std::string(property.substr(equals + 1)));
        }
        // A property the command lacks reads as an empty string, on which std::stoll throws, so a
        // missing line number ends the test instead of passing as 0.
        entries.push_back({properties["file"], std::stoll(properties["line"]), std::stoll(properties["endLine"]),
                           percent_decoded(line.substr(message_at + 2))});
    }
    return entries;
}

// The byte offset of a SARIF line and column (columns count characters, which are ASCII here).
std::size_t offset_of(const std::string& content, long long line, long long column)
{
    std::size_t at = 0;
    for (long long current = 1; current < line; ++current) {
        at = content.find('\n', at);
        EXPECT_NE(at, std::string::npos) << "no line " << line;
        // A line beyond the content has already failed the expectation; stopping at the end keeps
        // the remaining search within the string.
        at = at == std::string::npos ? content.size() : at + 1;
    }
    return at + static_cast<std::size_t>(column - 1);
}

// Applies every fix of the log to the unformatted content of its file; each file must then be
// its formatted content. `blobs` maps each name to its unformatted and formatted blob ids.
void expect_fixes_give_the_formatted_content(TempRepo& repo, const JsonValue& log,
                                             const std::map<std::string, std::pair<std::string, std::string>>& blobs)
{
    // The pointers lead into `log`, which has to outlive this map. Each list keeps the order of
    // the results, and the loop below relies on that order being ascending within a file.
    std::map<std::string, std::vector<const JsonValue*>> replacements;
    const JsonValue& results = log["runs"][0]["results"];
    for (std::size_t i = 0; i < results.size(); ++i) {
        const JsonValue& change = results[i]["fixes"][0]["artifactChanges"][0];
        std::string name = percent_decoded(change["artifactLocation"]["uri"].text());
        replacements[name].push_back(&change["replacements"][0]);
    }
    // Together with the lookup of each name below, equal sizes mean that the log names exactly the
    // files of the JSON report.
    EXPECT_EQ(replacements.size(), blobs.size());
    for (const auto& [name, file_replacements] : replacements) {
        SCOPED_TRACE(name);
        auto ids = blobs.find(name);
        // Leaves only this function; the calling test goes on with its other formats.
        ASSERT_NE(ids, blobs.end());
        std::string content = repo.git({"cat-file", "blob", ids->second.first}).out;
        // From the end, so that each region still points where it did.
        for (auto it = file_replacements.rbegin(); it != file_replacements.rend(); ++it) {
            const JsonValue& deleted = (**it)["deletedRegion"];
            std::size_t start = offset_of(content, deleted["startLine"].integer(), deleted["startColumn"].integer());
            std::size_t end = offset_of(content, deleted["endLine"].integer(), deleted["endColumn"].integer());
            // A fix that only deletes may leave out insertedContent, as the hunk of blank lines
            // can.
            std::string inserted = (**it).has("insertedContent") ? (**it)["insertedContent"]["text"].text() : "";
            content.replace(start, end - start, inserted);
        }
        // The formatted blob is read from the repository by the id the JSON report gave, so that
        // object has to exist there after the run.
        EXPECT_EQ(content, repo.git({"cat-file", "blob", ids->second.second}).out);
    }
}

// One way to ask for the same change. `prepare` builds the repository up to the moment of the run,
// and `args` selects the change. Rows are filled in by position, so the order of the fields
// matters.
struct Mode {
    std::string name;
    std::function<void(TempRepo&)> prepare;
    Lines args;
    std::string style = "separate,squeeze";
    std::vector<std::pair<std::string, std::string>> settings = {};  // of the user's, besides
    bool sha256 = false;                                             // the repository's ids
};

// `then` starts with the base as HEAD and a clean working tree, so whatever it writes is the whole
// change.
void commit_base_then(TempRepo& repo, const std::function<void(TempRepo&)>& then)
{
    write_base(repo);
    repo.commit_all("base");
    then(repo);
}

// main: the base; topic: the change; main moves on without touching the files.
void make_topic(TempRepo& repo)
{
    // Since main has moved on, comparing with its tip would differ from comparing with the merge
    // base. Ending on topic matters for --merge-base with one commit, which takes the working tree
    // as the new side.
    commit_base_then(repo, [](TempRepo& r) {
        r.git({"checkout", "-q", "-b", "topic"});
        write_change(r);
        r.commit_all("change");
        r.git({"checkout", "-q", "main"});
        r.write("other.txt", "moved on\n");
        r.commit_all("main moves on");
        r.git({"checkout", "-q", "topic"});
    });
}

// Every row must lead to the same expected_entries(), whatever way the change is reached. One row
// turns core.quotePath off, so Git's output is read both with the non-ASCII name quoted, its
// default, and with it written raw.
std::vector<Mode> modes()
{
    auto committed = [](TempRepo& repo) {
        commit_base_then(repo, [](TempRepo& r) {
            write_change(r);
            r.commit_all("change");
        });
    };
    return {
        {"working tree", [](TempRepo& repo) { commit_base_then(repo, write_change); }, {}},
        {"staged",
         [](TempRepo& repo) {
             commit_base_then(repo, [](TempRepo& r) {
                 write_change(r);
                 r.git({"add", "-A"});
                 // What the working tree holds beside does not count.
                 r.write("two hunks.c", numbered(10, {{5, "int v5;  "}}));
             });
         },
         {"--staged"}},
        {"two commits", committed, {"HEAD~1", "HEAD"}, "separate,squeeze", {{"core.quotePath", "false"}}},
        {"a range", committed, {"HEAD~1..HEAD"}, "separate,squeeze", {}, true},
        {"a three-dot range", make_topic, {"main...topic"}},
        {"--merge-base", make_topic, {"--merge-base", "main"}},
        // The edits beyond the ranges are left out of the report as they are of the result.
        {"--confine", [](TempRepo& repo) { commit_base_then(repo, write_change); }, {"--confine"},
         "separate,squeeze,spill"},
    };
}

ChildResult run_report(TempRepo& repo, const std::string& format, const Lines& args,
                       const std::map<std::string, std::string>& env = {},
                       const std::string& style = "separate,squeeze")
{
    // Mode arguments follow the options, as they may be commits. GIT_DIFF_OPTS is set after `env`
    // is copied and so replaces any value the caller gave.
    ToolRun run;
    run.args = {"--report=" + format, "--style=" + style, "--jobs=1"};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.env = env;
    // The user's diff settings change nothing.
    run.env["GIT_DIFF_OPTS"] = "--unified=5";
    return repo.run_tool_with(run);
}

TEST(Report, EveryFormatInEveryModeGivesAnEntryAHunk)
{
    for (const Mode& mode : modes()) {
        SCOPED_TRACE(mode.name);
        TempRepo repo;
        if (mode.sha256) {
            // The object format is fixed when a repository is created, so the one TempRepo made is
            // replaced. The branch must be named main, which other modes check out by name, and
            // the settings below must follow, since they are stored in .git.
            std::filesystem::remove_all(repo.path(".git"));
            repo.git({"init", "-q", "--object-format=sha256", "-b", "main"});
        }
        std::vector<std::pair<std::string, std::string>> settings = {
            {"color.ui", "always"}, {"diff.external", "false"}, {"diff.noprefix", "true"}, {"diff.context", "7"}};
        settings.insert(settings.end(), mode.settings.begin(), mode.settings.end());
        for (const auto& [key, value] : settings) {
            repo.git({"config", key, value});
        }
        mode.prepare(repo);
        // Taken after `prepare`, which stages and commits; from here on only report runs happen,
        // and the index must come through all four unchanged.
        UserIndexCheck index(repo);
        const std::vector<Entry> expected = sorted(expected_entries());

        // Leaves only the calls of the JSON run in the log for the comparison with the reported
        // words, which therefore has to come before the other formats run.
        repo.clear_formatter_log();
        ChildResult json = run_report(repo, "json", mode.args, {}, mode.style);
        EXPECT_EQ(json.status, 1) << json.err;
        EXPECT_EQ(json.err, "");
        JsonValue report = parsed_json(json.out);
        EXPECT_EQ(sorted(json_entries(report)), expected);
        EXPECT_EQ(report["formatter"]["version"].text(), k_version);
        // Keyed by the exact bytes of the name, because the SARIF check looks files up by their
        // decoded URI.
        std::map<std::string, std::pair<std::string, std::string>> blobs;
        Lines reported_calls;
        for (std::size_t i = 0; i < report["files"].size(); ++i) {
            const JsonValue& file = report["files"][i];
            // Only one file has a name that is not valid UTF-8, so the presence of `name_bytes` is
            // enough to tell it.
            std::string name = file.has("name_bytes") ? k_bad_name : file["name"].text();
            blobs[name] = {file["old_blob"].text(), file["new_blob"].text()};
            // Ids are in hex: 64 digits for SHA-256, 40 for SHA-1.
            EXPECT_EQ(file["new_blob"].text().size(), mode.sha256 ? 64U : 40U);
            Lines words = file["formatter_words"].texts();
            EXPECT_EQ(words.front(), "varn-format");
            // The first word is the program, which the formatter's own log does not hold.
            reported_calls.push_back(commands::join(Lines(words.begin() + 1, words.end()), " "));
            if (name == "two hunks.c") {
                EXPECT_EQ(words, (Lines{"varn-format", "--style=" + mode.style, "--lines=2:2", "--lines=8:8",
                                        "--assume-filename=two hunks.c"}));
            }
        }
        // The words reported are those the formatter was called with.
        Lines calls;
        for (const std::string& call : formatting_calls(repo)) {
            // The log has the raw byte of the bad name while the JSON can only hold valid UTF-8,
            // so the calls are converted the same way before both lists are sorted and compared.
            calls.push_back(outcome::valid_utf8(call));
        }
        std::sort(calls.begin(), calls.end());
        std::sort(reported_calls.begin(), reported_calls.end());
        EXPECT_EQ(reported_calls, calls);
        // The bytes of k_bad_name in hex: "bad" is 62 61 64, then ff, then ".c" as 2e 63. The
        // index 1 also checks that files come in name order, right after "a,b:c%.c".
        EXPECT_EQ(report["files"][1]["name_bytes"].text(), "626164ff2e63");

        ChildResult sarif = run_report(repo, "sarif", mode.args, {}, mode.style);
        EXPECT_EQ(sarif.status, 1) << sarif.err;
        JsonValue log = parsed_json(sarif.out);
        // The name that is not valid UTF-8 is given exactly, percent-encoded.
        std::vector<Entry> exact_names = without_replacements(expected);
        for (Entry& entry : exact_names) {
            entry.path = entry.path == k_shown_bad_name ? k_bad_name : entry.path;
        }
        EXPECT_EQ(sorted(sarif_entries(log)), sorted(exact_names));
        expect_fixes_give_the_formatted_content(repo, log, blobs);

        ChildResult gitlab = run_report(repo, "gitlab", mode.args, {}, mode.style);
        EXPECT_EQ(gitlab.status, 1) << gitlab.err;
        JsonValue issues = parsed_json(gitlab.out);
        EXPECT_EQ(sorted(gitlab_entries(issues)), without_replacements(expected));

        // Lies beside the working tree, so it is no untracked file there. The text already in it
        // shows that the report appends to the summary and does not replace it.
        repo.write("../summary.md", "earlier step\n");
        ChildResult github = run_report(repo, "github", mode.args, {{"GITHUB_STEP_SUMMARY", repo.path("../summary.md")}},
                                        mode.style);
        EXPECT_EQ(github.status, 1) << github.err;
        std::vector<Entry> github_expected;
        for (Entry entry : expected) {
            // A deletion has no text to show, so its message is a fixed sentence. Otherwise
            // exactly one line end is dropped: "}\n\n" is expected as "}\n", and "int y;" stays
            // whole.
            if (entry.replacement.empty()) {
                entry.replacement = "the formatted content has no lines here";
            } else if (entry.replacement.back() == '\n') {
                entry.replacement.pop_back();
            }
            github_expected.push_back(entry);
        }
        EXPECT_EQ(sorted(github_entries(github.out)), sorted(github_expected));
        EXPECT_EQ(split_lines(github.out).back(),
                  "::notice::git-varn-format: 7 hunks in 6 files need formatting (" + k_version + ")");
        std::string summary = repo.read("../summary.md");
        // Cuts the summary before its first list item, leaving the earlier text, the heading and
        // the counts.
        EXPECT_EQ(summary.substr(0, summary.find("\n\n- ")),
                  "earlier step\n### git-varn-format\n\n7 hunks in 6 files need formatting (" + k_version + "):");
        // The prefixes are there although diff.noprefix is set, and "@@ -2 +2 @@" shows a hunk
        // without context lines.
        EXPECT_NE(summary.find("```diff\n--- a/a,b:c%.c\n+++ b/a,b:c%.c\n@@ -2 +2 @@\n-\tint p2;\n+    int p2;\n"),
                  std::string::npos)
            << summary;

        index.expect_untouched();
        expect_no_scratch_directory(repo);
    }
}

TEST(Report, NothingToFormatGivesTheEmptyReportOfEachFormat)
{
    struct Case {
        std::string name;
        std::function<void(TempRepo&)> change;
        std::string message;
    };
    // The messages differ by stage: the first two rows have no file to hand to the formatter,
    // while in the last the formatter gets a.c and leaves it as it is.
    const std::vector<Case> cases = {
        {"no change", [](TempRepo&) {}, "no modified files to format\n"},
        {"no source file changed", [](TempRepo& repo) { repo.write("notes.txt", "notes  \n"); },
         "no modified files to format\n"},
        {"formatted already", [](TempRepo& repo) { repo.write("a.c", "int a;\nint b;\n"); },
         "varn-format did not modify any files\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TempRepo repo;
        repo.write("a.c", "int a;\n");
        repo.write("notes.txt", "notes\n");
        repo.commit_all();
        row.change(repo);
        // A formatter that does not tell its version must not make the report fail: JSON then has
        // a null version and SARIF has no version key.
        for (bool answers_version : {true, false}) {
            std::map<std::string, std::string> env;
            if (!answers_version) {
                env["VARN_FORMAT_NO_VERSION"] = "1";
            }
            ChildResult github = run_report(repo, "github", {}, env);
            EXPECT_EQ(github.status, 0);
            // Not even the closing notice is printed when there are no hunks; the message goes to
            // standard error.
            EXPECT_EQ(github.out, "");
            EXPECT_EQ(github.err, row.message);
            ChildResult gitlab = run_report(repo, "gitlab", {}, env);
            EXPECT_EQ(gitlab.status, 0);
            EXPECT_EQ(gitlab.out, "[]\n");
            ChildResult json = run_report(repo, "json", {}, env);
            EXPECT_EQ(json.status, 0);
            JsonValue report = parsed_json(json.out);
            EXPECT_EQ(report["files"].size(), 0U);
            EXPECT_EQ(report["formatter"]["version"].is_null(), !answers_version);
            ChildResult sarif = run_report(repo, "sarif", {}, env);
            EXPECT_EQ(sarif.status, 0);
            JsonValue log = parsed_json(sarif.out);
            EXPECT_EQ(log["runs"][0]["results"].size(), 0U);
            EXPECT_EQ(log["runs"][0]["tool"]["extensions"][0].has("version"), answers_version);
        }
    }
}

TEST(Report, ErrorsLeaveStandardOutputEmpty)
{
    TempRepo repo;
    repo.write("a.c", "int a;\n");
    repo.write("b.c", "int b;\n");
    repo.commit_all();
    repo.write("a.c", "int a;  \n");
    repo.write("b.c", "int b;  \nFORMAT-FAIL\n");
    struct Case {
        Lines args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"--report=xml"}, "option --report: invalid value: 'xml': the format is one of github, sarif, gitlab, json"},
        {{"--report=json", "--diff"}, "error: --report cannot be used with --diff or --diffstat\n"},
        {{"--report=json", "--jobs=1"}, "varn-format: cannot format b.c\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.args.front());
        ChildResult result = repo.run_tool(row.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        // Searched for within the error output, since the first row's text is only a part of what
        // is printed.
        EXPECT_NE(result.err.find(row.err), std::string::npos) << result.err;
    }
}

// The SARIF logs of a change, of two commits and of nothing to format pass the SARIF
// validator (warnings aside).
TEST(Report, SarifLogsPassTheValidator)
{
    if (std::optional<std::string> reason = missing_npm_program("sarif-multitool", "@microsoft/sarif-multitool")) {
        GTEST_SKIP() << *reason;
    }
    TempRepo repo;
    commit_base_then(repo, [](TempRepo& r) {
        write_change(r);
        r.commit_all("change");
        r.write("two hunks.c", numbered(10, {{5, "int v5;  "}}));
    });
    Lines logs;
    for (const Lines& args : {Lines{}, Lines{"HEAD~1", "HEAD"}, Lines{"HEAD", "HEAD"}}) {
        ChildResult sarif = run_report(repo, "sarif", args);
        bool nothing = args == Lines{"HEAD", "HEAD"};
        EXPECT_EQ(sarif.status, nothing ? 0 : 1) << sarif.err;
        // The name uses the count before the insertion: log0, log1, log2.
        logs.push_back(repo.root() + "/log" + std::to_string(logs.size()) + ".sarif");
        // TempRepo::write takes paths relative to the working tree, which lies directly under
        // root(), so the absolute path is turned into "../log0.sarif".
        repo.write("../" + logs.back().substr(repo.root().size() + 1), sarif.out);
    }
    ChildRequest validate;
    validate.words = {"sarif-multitool", "validate"};
    validate.words.insert(validate.words.end(), logs.begin(), logs.end());
    validate.words.insert(validate.words.end(), {"-o", repo.root() + "/validation.sarif"});
    validate.directory = repo.root();
    validate.environment = repo.environment(ToolRun{});
    validate.environment.push_back("DOTNET_CLI_TELEMETRY_OPTOUT=1");
    ChildResult result = run_child(validate);
    if (result.status == 126) {
        // npm installs the validator's own program for its owner alone (mode 744).
        GTEST_SKIP() << "needs sarif-multitool (npm package @microsoft/sarif-multitool) runnable by this user: "
                     << result.err;
    }
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // The printed results are searched as well as the status, so that a rule reported at error
    // level fails the test and names its line.
    for (const std::string& line : split_lines(result.out)) {
        EXPECT_EQ(line.find(": error "), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace gvf::testing
