#include "commands/git.hpp"

#include "commands/run.hpp"
#include "commands/text.hpp"

namespace gvf::commands {

Command git_command(std::initializer_list<std::string_view> words)
{
    Command command{"git"};
    for (std::string_view word : words) {
        command.emplace_back(word);
    }
    return command;
}

namespace {

// What one `git rev-parse` tells of the repository a run works in, asked once: the repository
// does not move during a run, and absolute paths stay right when the run moves to the top level.
struct RepositoryFacts {
    bool known = false;  // the one question was answered; else each is asked on its own
    std::string git_dir;
    std::string toplevel;
    bool head_is_commit = false;
};

Command repository_query()
{
    return git_command({"rev-parse", "--absolute-git-dir", "--show-toplevel", "--quiet", "--verify", "HEAD^{commit}"});
}

std::optional<StartedCapture>& early_query()
{
    static std::optional<StartedCapture> query;
    return query;
}

const RepositoryFacts& repository_facts()
{
    static RepositoryFacts facts;
    static bool asked = false;
    if (asked) {
        return facts;
    }
    asked = true;
    // The repository directory, the top level and HEAD's commit, one a line; without a commit
    // behind HEAD the status is 1 and the last line is missing. Without a working tree or a
    // repository Git fails, and its message is left to the question asked on its own.
    CapturedRun answer = early_query() ? early_query()->finish() : capture(repository_query());
    early_query().reset();
    std::string_view out = answer.output.out;
    if (!out.ends_with('\n') || (answer.status != 0 && answer.status != 1)) {
        return facts;
    }
    std::vector<std::string_view> lines = split_text(out.substr(0, out.size() - 1), '\n');
    // A path that holds a newline would give more lines: no answer to trust.
    if (lines.size() != (answer.status == 0 ? 3U : 2U) || lines[0].empty() || lines[1].empty()) {
        return facts;
    }
    facts.known = true;
    facts.git_dir = std::string(lines[0]);
    facts.toplevel = std::string(lines[1]);
    facts.head_is_commit = answer.status == 0;
    return facts;
}

}  // namespace

EarlyRepositoryQuery::EarlyRepositoryQuery()
{
    if (!early_query()) {
        early_query().emplace(repository_query());
    }
}

EarlyRepositoryQuery::~EarlyRepositoryQuery()
{
    // A run that ends before it asks (its help, a bad option) still reaps the query.
    try {
        repository_facts();
    } catch (...) {
        early_query().reset();
    }
}

std::string git_dir()
{
    if (repository_facts().known) {
        return repository_facts().git_dir;
    }
    static std::string known;
    if (known.empty()) {
        // Outside a repository this is the run's first question to Git; Git's own message says it.
        RunOptions only_gits_message;
        only_gits_message.name_command = false;
        known = run(git_command({"rev-parse", "--absolute-git-dir"}), only_gits_message);
    }
    return known;
}

bool head_names_a_commit()
{
    if (repository_facts().known) {
        return repository_facts().head_is_commit;
    }
    return capture(git_command({"rev-parse", "--quiet", "--verify", "HEAD^{commit}"})).status == 0;
}

std::string show_toplevel()
{
    if (repository_facts().known) {
        return repository_facts().toplevel;
    }
    // Inside the repository directory Git's own "must be run in a work tree" says it best.
    RunOptions only_gits_message;
    only_gits_message.name_command = false;
    return run(git_command({"rev-parse", "--show-toplevel"}), only_gits_message);
}

RunDirectory find_run_directory()
{
    if (repository_facts().known) {
        return {repository_facts().toplevel, true};
    }
    CapturedRun toplevel = capture(git_command({"rev-parse", "--show-toplevel"}));
    std::string path(trim_line_ends(toplevel.output.out));
    if (toplevel.status == 0 && !path.empty()) {
        return {path, true};
    }
    // An answer on the first line, then the path, which may hold a newline of its own.
    std::string answers = run(git_command({"rev-parse", "--is-bare-repository", "--absolute-git-dir"}));
    if (answers.starts_with("true\n")) {
        return {answers.substr(5), false};
    }
    // A working tree Git cannot name: its own message says why.
    return {show_toplevel(), true};
}

std::string path_word(const std::string& name)
{
    if (!name.empty() && name.front() == '-') {
        return "./" + name;
    }
    return name;
}

}  // namespace gvf::commands
