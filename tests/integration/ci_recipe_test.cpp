// The README's CI recipes in the checkout CI systems make: a shallow clone of the pull
// request's branch alone, from a repository reached through file://. Too little history stops
// the run with a hint; each recipe's fetch brings enough for the merge base. The GitHub Actions
// and GitLab CI recipes run their shell steps as printed, with the variables those systems set;
// what needs the network (posting the review) is a stand-in that keeps what it was given.

#include "support/json_value.hpp"
#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace gvf::testing {
namespace {

const std::string k_clone = "../clone";

// The shell commands of the README's "CI check" recipe: its first sh block.
std::string readme_ci_recipe()
{
    const std::string readme = read_file(TempRepo::source_dir() + "/README.md");
    std::size_t section = readme.find("### CI check");
    std::size_t start = readme.find("```sh\n", section);
    std::size_t end = readme.find("```", start + 6);
    if (section == std::string::npos || start == std::string::npos || end == std::string::npos) {
        ADD_FAILURE() << "the README has no CI recipe";
        return "";
    }
    return readme.substr(start + 6, end - start - 6);
}

// main has ten commits; feature leaves it at main~4, moves b.c with an edit and adds a badly
// formatted line to a.c; main then fixes an old line of c.c (which the pull request must not
// be charged with), adds a line at the top of a.c (so that the pull request's lines lie lower
// in a merge of the two than in the pull request itself) and goes on.
void make_upstream(TempRepo& upstream)
{
    upstream.write("a.c", numbered(5));
    upstream.write("b.c", numbered(8, {{3, "int v3; "}}));
    upstream.write("c.c", numbered(5, {{2, "int v2; "}}));
    upstream.commit_all();
    for (int i = 2; i <= 6; ++i) {
        upstream.write("m.c", numbered(i));
        upstream.commit_all();
    }
    upstream.git({"checkout", "-q", "-b", "feature"});
    upstream.write("a.c", numbered(5, {{4, "\tint f4;"}}));
    upstream.git({"mv", "b.c", "moved.c"});
    upstream.write("moved.c", numbered(8, {{3, "int v3; "}, {6, "\tint f6;"}}));
    upstream.commit_all();
    upstream.git({"checkout", "-q", "main"});
    upstream.write("c.c", numbered(5));
    upstream.write("a.c", "// a\n" + numbered(5));
    for (int i = 7; i <= 10; ++i) {
        upstream.write("m.c", numbered(i));
        upstream.commit_all();
    }
}

ChildResult in_clone(TempRepo& upstream, const std::vector<std::string>& words)
{
    ChildRequest request;
    request.words = words;
    request.directory = upstream.path(k_clone);
    request.environment = upstream.environment(ToolRun{});
    return run_child(request);
}

ChildResult tool_in_clone(TempRepo& upstream, const std::vector<std::string>& args)
{
    ToolRun run;
    run.args = args;
    run.subdirectory = k_clone;
    return upstream.run_tool_with(run);
}

TEST(CiRecipe, WorksInAShallowSingleBranchCloneAndTooLittleHistoryGivesAHint)
{
    TempRepo upstream;
    make_upstream(upstream);
    upstream.git({"clone", "-q", "--depth=1", "--single-branch", "--branch", "feature",
                  "file://" + upstream.path(), upstream.path(k_clone)});
    ASSERT_EQ(in_clone(upstream, {"git", "rev-parse", "--is-shallow-repository"}).out, "true\n");
    UserIndexCheck index(upstream, k_clone + "/.git/index");
    const std::string hint = "hint: the history is shallow; fetch more of it (git fetch --deepen=N, or --unshallow)\n";

    // The last commit's parent was cut off: no silent root commit that formats whole files.
    ChildResult head_only = tool_in_clone(upstream, {"--diff", "HEAD^!"});
    EXPECT_EQ(head_only.status, 2);
    EXPECT_EQ(head_only.out, "");
    EXPECT_EQ(head_only.err, "error: the parent of 'HEAD' is not in this repository\n" + hint);

    // The base branch fetched as shallowly: the two histories do not meet.
    ChildResult fetch = in_clone(upstream, {"git", "fetch", "-q", "--depth=1", "origin",
                                            "+refs/heads/main:refs/remotes/origin/main"});
    ASSERT_EQ(fetch.status, 0) << fetch.err;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--diff", "--merge-base", "origin/main", "HEAD"},
          std::vector<std::string>{"--diff", "origin/main...HEAD"}, std::vector<std::string>{"--merge-base", "origin/main"}}) {
        SCOPED_TRACE(args[1]);
        ChildResult result = tool_in_clone(upstream, args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "error: no merge base of 'origin/main' and 'HEAD'\n" + hint);
    }
    EXPECT_EQ(upstream.formatter_log(), "");

    // One file at a time, so that the calls come in file order.
    ASSERT_EQ(in_clone(upstream, {"git", "config", "varnFormat.jobs", "1"}).status, 0);
    ChildResult recipe = in_clone(upstream, {"sh", "-e", "-c", readme_ci_recipe()});

    EXPECT_EQ(recipe.status, 1) << recipe.err;
    EXPECT_EQ(formatting_calls(upstream),
              (std::vector<std::string>{"--lines=4:4 --assume-filename=a.c", "--lines=6:6 --assume-filename=moved.c"}));
    EXPECT_EQ(diff_changes(recipe.out),
              (std::vector<std::string>{"-\tint f4;", "+    int f4;", "-\tint f6;", "+    int f6;"}));
    index.expect_untouched();
}

// The first block fenced as `language` after the README's heading `heading`.
std::string readme_block(const std::string& heading, const std::string& language)
{
    const std::string readme = read_file(TempRepo::source_dir() + "/README.md");
    std::size_t section = readme.find("\n" + heading + "\n");
    std::size_t start = section == std::string::npos ? section : readme.find("```" + language + "\n", section);
    std::size_t body = start == std::string::npos ? start : start + 4 + language.size();
    std::size_t end = body == std::string::npos ? body : readme.find("\n```", body);
    if (end == std::string::npos) {
        ADD_FAILURE() << "the README has no " << language << " block under " << heading;
        return "";
    }
    return readme.substr(body, end + 1 - body);
}

std::size_t indentation(const std::string& line)
{
    return line.find_first_not_of(' ');
}

// The shell text of a `run: |` block: the lines indented deeper than `run:`, unindented.
std::string github_step(const std::string& workflow, const std::string& step)
{
    std::vector<std::string> lines = split_lines(workflow);
    std::size_t at = 0;
    while (at < lines.size() && lines[at].find("- name: " + step) == std::string::npos) {
        ++at;
    }
    while (at < lines.size() && lines[at].find("run: |") == std::string::npos) {
        ++at;
    }
    if (at == lines.size()) {
        ADD_FAILURE() << "no step \"" << step << "\" with a run block";
        return "";
    }
    std::size_t run_indent = indentation(lines[at]);
    std::string script;
    for (++at; at < lines.size() && indentation(lines[at]) > run_indent; ++at) {
        script += lines[at].substr(run_indent + 2) + "\n";
    }
    return script;
}

// The commands of a GitLab job's `script:` list, one a line.
std::string gitlab_script(const std::string& pipeline)
{
    std::vector<std::string> lines = split_lines(pipeline);
    std::size_t at = 0;
    while (at < lines.size() && lines[at].find("script:") == std::string::npos) {
        ++at;
    }
    std::string script;
    for (++at; at < lines.size() && lines[at].find("    - ") == 0; ++at) {
        script += lines[at].substr(6) + "\n";
    }
    EXPECT_NE(script, "") << "no script in the GitLab job";
    return script;
}

// The clone a CI system makes of the pull request's branch: one commit deep.
void clone_feature_shallowly(TempRepo& upstream)
{
    upstream.git({"clone", "-q", "--depth=1", "--single-branch", "--branch", "feature", "file://" + upstream.path(),
                  upstream.path(k_clone)});
    ASSERT_EQ(in_clone(upstream, {"git", "config", "varnFormat.jobs", "1"}).status, 0);
}

ChildResult run_in_clone(TempRepo& upstream, const std::string& script, const std::map<std::string, std::string>& env)
{
    ToolRun run;
    run.env = env;
    ChildRequest request;
    request.words = {"sh", "-e", "-c", script};
    request.directory = upstream.path(k_clone);
    request.environment = upstream.environment(run);
    return run_child(request);
}

// What actions/checkout does for a pull request when the workflow names the pull request's head
// commit as its ref: that commit alone, fetched one commit deep and checked out detached. (The
// server also keeps the merge into the base branch as refs/pull/N/merge, which GITHUB_SHA names.)
void check_out_like_github(TempRepo& upstream, const std::string& workflow)
{
    EXPECT_NE(workflow.find("- uses: actions/checkout@v4\n        with:\n          ref: "
                            "${{ github.event.pull_request.head.sha }}\n"),
              std::string::npos)
        << workflow;
    upstream.git({"checkout", "-q", "--detach", "main"});
    upstream.git({"merge", "-q", "--no-ff", "-m", "Merge feature into main", "feature"});
    upstream.git({"update-ref", "refs/pull/1/merge", "HEAD"});
    upstream.git({"checkout", "-q", "main"});
    upstream.git({"init", "-q", upstream.path(k_clone)});
    std::string head = split_lines(upstream.git({"rev-parse", "feature"}).out)[0];
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"git", "remote", "add", "origin", "file://" + upstream.path()},
          std::vector<std::string>{"git", "fetch", "-q", "--no-tags", "--depth=1", "origin", "+" + head},
          std::vector<std::string>{"git", "checkout", "-q", "--force", head},
          std::vector<std::string>{"git", "config", "varnFormat.jobs", "1"}}) {
        ChildResult result = in_clone(upstream, words);
        ASSERT_EQ(result.status, 0) << words[1] << ": " << result.err;
    }
}

TEST(CiRecipe, GithubActionsAnnotatesSummarizesAndHandsTheDiffToTheReview)
{
    TempRepo upstream;
    make_upstream(upstream);
    const std::string workflow = readme_block("#### GitHub Actions", "yaml");
    check_out_like_github(upstream, workflow);
    // What the runner sets for a pull request from feature into main.
    std::map<std::string, std::string> env = {
        {"GITHUB_ACTIONS", "true"},
        {"GITHUB_EVENT_NAME", "pull_request"},
        {"GITHUB_BASE_REF", "main"},
        {"GITHUB_HEAD_REF", "feature"},
        {"GITHUB_SHA", split_lines(upstream.git({"rev-parse", "refs/pull/1/merge"}).out)[0]},
        {"GITHUB_STEP_SUMMARY", upstream.root() + "/step_summary.md"},
    };

    ChildResult fetch = run_in_clone(upstream, github_step(workflow, "Fetch the base branch"), env);
    ASSERT_EQ(fetch.status, 0) << fetch.err;
    ChildResult check = run_in_clone(upstream, github_step(workflow, "Check the formatting"), env);
    EXPECT_EQ(check.status, 1) << check.err;
    std::vector<std::string> annotations = split_lines(check.out);
    ASSERT_EQ(annotations.size(), 3U) << check.out;
    EXPECT_EQ(annotations[0].rfind("::error file=a.c,line=4,endLine=4,", 0), 0U) << annotations[0];
    EXPECT_EQ(annotations[1].rfind("::error file=moved.c,line=6,endLine=6,", 0), 0U) << annotations[1];
    EXPECT_EQ(annotations[2].rfind("::notice::git-varn-format: 2 hunks in 2 files need formatting", 0), 0U);
    std::string summary = read_file(upstream.root() + "/step_summary.md");
    EXPECT_NE(summary.find("2 hunks in 2 files need formatting"), std::string::npos) << summary;
    EXPECT_NE(summary.find("- `a.c`: 1 hunk\n- `moved.c`: 1 hunk\n"), std::string::npos) << summary;

    // The step that runs after a failure, with a reviewdog that keeps the diff it is given.
    std::string bin = upstream.root() + "/reviewdog-bin";
    std::filesystem::create_directories(bin);
    std::ofstream(bin + "/reviewdog") << "#!/bin/sh\nprintf '%s\\n' \"$*\" > '" << upstream.root()
                                      << "/reviewdog.args'\ncat > '" << upstream.root() << "/reviewdog.diff'\n";
    ASSERT_EQ(chmod((bin + "/reviewdog").c_str(), 0755), 0);
    for (const std::string& entry : upstream.environment(ToolRun{})) {
        if (entry.rfind("PATH=", 0) == 0) {
            env["PATH"] = bin + ":" + entry.substr(5);
        }
    }
    env["REVIEWDOG_GITHUB_API_TOKEN"] = "not-a-token";
    ChildResult suggest = run_in_clone(upstream, github_step(workflow, "Suggest the formatting"), env);
    EXPECT_EQ(suggest.status, 0) << suggest.err;
    EXPECT_EQ(read_file(upstream.root() + "/reviewdog.args"),
              "-f=diff -f.diff.strip=1 -name=varn-format -reporter=github-pr-review\n");
    std::string diff = read_file(upstream.root() + "/reviewdog.diff");
    EXPECT_EQ(diff_changes(diff), (std::vector<std::string>{"-\tint f4;", "+    int f4;", "-\tint f6;", "+    int f6;"}));
    // The suggestions apply to the pull request's files as the runner checked them out.
    ChildResult apply = run_in_clone(upstream, "git apply --check -p1 '" + upstream.root() + "/reviewdog.diff'", {});
    EXPECT_EQ(apply.status, 0) << apply.err;
}

TEST(CiRecipe, GitlabCiWritesTheCodeQualityReport)
{
    TempRepo upstream;
    make_upstream(upstream);
    clone_feature_shallowly(upstream);
    std::map<std::string, std::string> env = {
        {"GITLAB_CI", "true"},
        {"CI_PIPELINE_SOURCE", "merge_request_event"},
        {"CI_MERGE_REQUEST_TARGET_BRANCH_NAME", "main"},
        {"CI_MERGE_REQUEST_SOURCE_BRANCH_NAME", "feature"},
        {"CI_COMMIT_SHA", split_lines(upstream.git({"rev-parse", "feature"}).out)[0]},
    };
    const std::string pipeline = readme_block("#### GitLab CI", "yaml");
    EXPECT_NE(pipeline.find("codequality: gl-code-quality-report.json"), std::string::npos);

    ChildResult job = run_in_clone(upstream, gitlab_script(pipeline), env);
    EXPECT_EQ(job.status, 1) << job.err;
    JsonValue issues = parsed_json(read_file(upstream.path(k_clone + "/gl-code-quality-report.json")));
    ASSERT_EQ(issues.size(), 2U);
    EXPECT_EQ(issues[0]["location"]["path"].text(), "a.c");
    EXPECT_EQ(issues[0]["location"]["lines"]["begin"].integer(), 4);
    EXPECT_EQ(issues[1]["location"]["path"].text(), "moved.c");
    EXPECT_EQ(issues[1]["location"]["lines"]["begin"].integer(), 6);
    EXPECT_NE(issues[0]["fingerprint"].text(), issues[1]["fingerprint"].text());
}

}  // namespace
}  // namespace gvf::testing
