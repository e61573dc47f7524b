// Bash completion of `git varn-format`: Git's completion calls _git_varn_format, which offers
// options, revisions and (by falling back to bash) file names.

#include "support/installed_prefix.hpp"
#include "support/required_program.hpp"
#include "support/temp_repo.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace gvf::testing {
namespace {

namespace fs = std::filesystem;

const char* const k_bash_completion = "/usr/share/bash-completion/bash_completion";

std::string git_completion_script()
{
    for (const char* candidate : {"/usr/share/bash-completion/completions/git",
                                  "/usr/share/git-core/contrib/completion/git-completion.bash",
                                  "/usr/local/share/bash-completion/completions/git"}) {
        if (fs::exists(candidate)) {
            return candidate;
        }
    }
    return "";
}

// Shell words that complete `line` the way bash does on a tab at its end: the line split at
// blanks and at "=", as bash's word breaks do, then Git's completion entry point. Each
// candidate is printed on a line of its own.
std::string completion_call(const std::string& line)
{
    return "COMP_LINE='" + line + "'\n" + R"(COMP_POINT=${#COMP_LINE}
COMP_WORDS=()
for word in $COMP_LINE; do
    while [[ $word == *=* ]]; do
        [[ -n ${word%%=*} ]] && COMP_WORDS+=("${word%%=*}")
        COMP_WORDS+=("=")
        word=${word#*=}
    done
    [[ -n $word ]] && COMP_WORDS+=("$word")
done
[[ $COMP_LINE == *[\ =] ]] && COMP_WORDS+=("")
COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
COMPREPLY=()
__git_wrap__git_main
for reply in "${COMPREPLY[@]}"; do printf '%s\n' "$reply"; done
)";
}

// compopt works only inside a completion that readline started.
const char* const k_compopt_stub = "compopt () { return 0; }\n";

ChildResult run_bash(TempRepo& repo, const std::string& script, std::map<std::string, std::string> env = {})
{
    std::string script_path = repo.root() + "/complete.sh";
    repo.write("../complete.sh", script);
    ToolRun run;
    run.env = std::move(env);
    ChildRequest request;
    request.words = {"bash", "--norc", "--noprofile", script_path};
    request.directory = repo.path();
    request.environment = repo.environment(run);
    return run_child(request);
}

std::vector<std::string> sorted_candidates(const std::string& out)
{
    std::vector<std::string> candidates;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        candidates.push_back(line);
    }
    std::sort(candidates.begin(), candidates.end());
    return candidates;
}

class Completion : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_git_script = git_completion_script();
        ASSERT_FALSE(m_git_script.empty()) << "Git's bash completion script was not found";
        m_repo.write("src/a.c", "int a;\n");
        m_repo.commit_all();
        m_repo.git({"branch", "feature"});
        m_repo.git({"tag", "v1.0"});
    }

    std::string m_git_script;
    TempRepo m_repo;
};

struct CompletionCase {
    std::string line;
    std::vector<std::string> expected;
};

const std::vector<CompletionCase> k_completion_cases = {
    {"git varn-format --di", {"--diff", "--diff_from_common_commit", "--diffstat"}},
    {"git varn-format --st", {"--staged", "--style="}},
    {"git varn-format --j", {"--jobs="}},
    {"git varn-format --fo", {"--force"}},
    {"git varn-format --con", {"--confine"}},
    {"git varn-format --rep", {"--report="}},
    {"git varn-format --report=s", {"sarif"}},
    {"git varn-format --report g", {"github", "gitlab"}},
    {"git varn-format --ver", {"--verbose", "--version"}},
    {"git varn-format fe", {"feature"}},
    {"git varn-format --diff v", {"v1.0"}},
    {"git varn-format --commit fe", {"feature"}},
    {"git varn-format --commit=fe", {"feature"}},
    {"git varn-format --merge", {"--merge", "--merge-base"}},
    {"git varn-format --diff main..fe", {"main..feature"}},
    {"git varn-format --diff main...v", {"main...v1.0"}},
    // Nothing offered: the shell falls back to file names, as Git's completion asks it to.
    {"git varn-format -- fe", {}},
    {"git varn-format main -- --di", {}},
    {"git varn-format --binary fe", {}},
    {"git varn-format --style=", {}},
};

// A script's output where each "@@ LINE" is followed by the candidates for LINE, one a line.
void expect_candidates_of_every_case(const std::string& out)
{
    std::map<std::string, std::string> outputs;
    std::string current;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("@@ ", 0) == 0) {
            current = line.substr(3);
            outputs[current];
        } else {
            outputs[current] += line + "\n";
        }
    }
    for (const CompletionCase& row : k_completion_cases) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(sorted_candidates(outputs[row.line]), row.expected);
    }
}

TEST_F(Completion, OffersOptionsRevisionsAndLeavesPathsToBash)
{
    std::string script = ". '" + m_git_script + "'\n. '" + TempRepo::source_dir() +
                         "/contrib/completion/git-varn-format.bash'\n" + k_compopt_stub;
    for (const CompletionCase& row : k_completion_cases) {
        script += "echo '@@ " + row.line + "'\n" + completion_call(row.line);
    }
    ChildResult result = run_bash(m_repo, script);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    expect_candidates_of_every_case(result.out);
}

// Git's zsh completion loads Git's bash completion into zsh and, for a command it has no zsh
// completion of, calls the bash function _git_varn_format through __git_complete_command, in
// ksh emulation, with the words split at blanks only. The file sourced from ~/.zshrc must give
// the same candidates there.
TEST_F(Completion, ZshRunsTheSameFunctionAsGitsZshCompletionDoes)
{
    if (std::optional<std::string> reason = missing_program("zsh", "zsh")) {
        GTEST_SKIP() << *reason;
    }
    std::string script = "complete () { : }\n"
                         "GIT_SOURCING_ZSH_COMPLETION=y\n"
                         ". '" + m_git_script + "'\n"
                         ". '" + TempRepo::source_dir() + "/contrib/completion/git-varn-format.bash'\n" +
                         R"(complete_line () {
    emulate -L ksh
    local cur cword prev __git_cmd_idx=1
    set -A words -- ${=1}
    [[ $1 == *' ' ]] && words+=("")
    cword=$(( ${#words[@]} - 1 ))
    cur=${words[cword]}
    prev=${words[cword-1]}
    COMPREPLY=()
    __git_complete_command varn-format || return
    print -r -- "@@ $1"
    for reply in "${COMPREPLY[@]}"; do print -r -- "$reply"; done
}
)";
    for (const CompletionCase& row : k_completion_cases) {
        script += "complete_line '" + row.line + "' || exit 3\n";
    }
    std::string script_path = m_repo.root() + "/complete.zsh";
    m_repo.write("../complete.zsh", script);
    ChildRequest request;
    request.words = {"zsh", "-f", script_path};
    request.directory = m_repo.path();
    request.environment = m_repo.environment(ToolRun{});
    ChildResult result = run_child(request);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    expect_candidates_of_every_case(result.out);
}

// With bash-completion, completing `git varn-format` finds the installed file by itself, under
// the home directory's prefix, without anyone sourcing it.
TEST_F(Completion, BashCompletionLoadsTheInstalledFileOnDemand)
{
    if (std::optional<std::string> reason = missing_file(k_bash_completion, "bash-completion")) {
        GTEST_SKIP() << *reason;
    }
    InstalledPrefix prefix(m_repo.root() + "/home/.local");
    ASSERT_TRUE(prefix.installed()) << prefix.install_output();

    std::string script = std::string(". ") + k_bash_completion + "\n" + k_compopt_stub +
                         "__load_completion git || exit 3\n"
                         "declare -F _git_varn_format >/dev/null && exit 4\n" +
                         completion_call("git varn-format --di");
    ChildResult result = run_bash(m_repo, script, {{"PATH", prefix.path() + "/bin:/usr/local/bin:/usr/bin:/bin"}});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(sorted_candidates(result.out),
              (std::vector<std::string>{"--diff", "--diff_from_common_commit", "--diffstat"}));
}

}  // namespace
}  // namespace gvf::testing
