#include "frontend/arguments.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "frontend/history.hpp"
#include "frontend/revision_range.hpp"
#include "frontend/unborn_head.hpp"

#include <sys/stat.h>

namespace gvf::frontend {

using commands::die;

namespace {

// The commits one word names, and whether the change starts at their merge base.
struct NamedCommits {
    std::vector<std::string> commits;
    bool from_merge_base = false;
};

// The type Git reports for `value` ("commit", "tag", "tree", "blob"), or nothing when Git
// knows no such object; Git's own message is never shown.
std::optional<std::string> get_object_type(const std::string& value)
{
    commands::CapturedRun query = commands::capture(commands::git_command({"cat-file", "-t", value}));
    if (query.status != 0) {
        return std::nullopt;
    }
    return std::string(commands::trim(query.output.out));
}

bool is_commit_type(const std::optional<std::string>& type)
{
    return type == "commit" || type == "tag";
}

// A word for the commit `word` names: the word itself when Git knows it as a commit or tag,
// else the id of the commit (or tag) it names by other means (":/message"); nothing for
// anything else.
std::optional<std::string> commit_word(const std::string& word)
{
    if (word.empty() || word.front() == '-') {
        return std::nullopt;
    }
    if (is_commit_type(get_object_type(word))) {
        return word;
    }
    // No suffix such as "^{commit}" here: after ":/" it would be part of the searched text.
    commands::CapturedRun query = commands::capture(commands::git_command({"rev-parse", "--verify", "--quiet", word}));
    std::string id(commands::trim(query.output.out));
    // Git verifies "^A" too, and prints it negated: no commit of a change.
    if (query.status != 0 || id.empty() || id.find_first_not_of("0123456789abcdef") != std::string::npos ||
        !is_commit_type(get_object_type(id))) {
        return std::nullopt;
    }
    return id;
}

// The commits of a word that `git cat-file` does not know as one object: a range of commits, or
// a revision that names one commit by other means (":/message"); nothing for anything else.
std::optional<NamedCommits> commits_of_revision(const std::string& word)
{
    std::optional<RevisionRange> range = parse_revision_range(word);
    if (!range) {
        std::optional<std::string> single = commit_word(word);
        return single ? std::optional<NamedCommits>(NamedCommits{{*single}, false}) : std::nullopt;
    }
    std::optional<std::string> to = commit_word(range->to);
    if (!to) {
        return std::nullopt;
    }
    if (range->kind == RangeKind::first_parent) {
        std::optional<std::string> parent = first_parent(*to, range->to);
        return NamedCommits{{parent ? *parent : empty_tree_id(), *to}, false};
    }
    std::optional<std::string> from = commit_word(range->from);
    if (!from) {
        return std::nullopt;
    }
    return NamedCommits{{*from, *to}, range->kind == RangeKind::three_dot};
}

bool exists_on_disk(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

// What `git rev-parse WORD` printed, for a word Git takes for a revision or an existing path.
// Git refuses any other word; the tool says so in its own words, unless the word names a file
// and a revision at once, or no repository is there, which Git's own message explains.
std::string parse_revision_or_path(const std::string& value)
{
    commands::Command command = commands::git_command({"rev-parse", value});
    commands::CapturedRun parsed = commands::capture(command);
    if (parsed.status == 0 || exists_on_disk(value)) {
        commands::RunOptions only_gits_message;
        only_gits_message.name_command = false;
        return commands::checked_output(command, parsed, only_gits_message);
    }
    commands::git_dir();
    std::string message = "'" + value + "' is not a commit or a file";
    if (value == "HEAD" || parse_revision_range(value) || value.find_first_of("^~:{") != std::string::npos) {
        die(message);
    }
    die(message, "a file that is not in the working tree goes after \"--\"");
}

// The commits of a word before "--", or nothing for a file name; anything else ends the run.
std::optional<NamedCommits> disambiguate_revision(const std::string& value)
{
    std::string parsed = parse_revision_or_path(value);
    std::optional<std::string> type = get_object_type(value);
    if (is_commit_type(type)) {
        return NamedCommits{{value}, false};
    }
    if (type) {
        die("`" + value + "` is a " + *type + ", but a commit or filename was expected");
    }
    // Git echoes a word it takes for a path, and prints object ids for a revision.
    if (parsed == value) {
        return std::nullopt;
    }
    if (std::optional<NamedCommits> named = commits_of_revision(value)) {
        return named;
    }
    die("'" + value + "' is not a commit or a file");
}

// The commits of a word before "--" when a "--" was given; anything else ends the run.
NamedCommits commits_before_dash_dash(const std::string& value)
{
    std::optional<std::string> type = get_object_type(value);
    if (is_commit_type(type)) {
        return NamedCommits{{value}, false};
    }
    if (type) {
        die("'" + value + "' is a " + *type + ", but a commit was expected");
    }
    if (std::optional<NamedCommits> named = commits_of_revision(value)) {
        return *named;
    }
    die("'" + value + "' is not a commit");
}

void take(CommitsAndFiles& result, NamedCommits named)
{
    result.commits.insert(result.commits.end(), named.commits.begin(), named.commits.end());
    result.from_merge_base = result.from_merge_base || named.from_merge_base;
}

}  // namespace

CommitsAndFiles interpret_args(const std::vector<std::string>& args, const std::vector<std::string>& dash_dash,
                               const std::string& default_commit, const std::optional<std::string>& unborn_base,
                               const std::string& default_setting)
{
    // A default commit from the option or the configuration goes to Git before "--", where a
    // word beginning with "-" would be read as an option (--output=FILE writes a file).
    auto the_default = [&] {
        if (!default_setting.empty() && !commit_word(default_commit)) {
            die("'" + default_commit + "' is not a commit",
                "it is the setting " + default_setting + ": set it to a commit, or remove it (git config --unset " +
                    default_setting + ")");
        }
        if (!default_commit.empty() && default_commit.front() == '-') {
            die("'" + default_commit + "' is not a commit");
        }
        return default_commit;
    };
    CommitsAndFiles result;
    if (!dash_dash.empty()) {
        result.files.assign(dash_dash.begin() + 1, dash_dash.end());
        result.files_after_dash_dash = true;
        if (args.empty() && unborn_base) {
            result.commits = {*unborn_base};
            result.unborn = true;
            return result;
        }
        for (const std::string& word : args.empty() ? std::vector<std::string>{the_default()} : args) {
            take(result, commits_before_dash_dash(word));
        }
        return result;
    }
    std::size_t taken = 0;
    for (; taken < args.size(); ++taken) {
        std::optional<NamedCommits> named = disambiguate_revision(args[taken]);
        if (!named) {
            break;
        }
        take(result, std::move(*named));
    }
    if (result.commits.empty()) {
        result.commits.push_back(unborn_base ? *unborn_base : the_default());
        result.unborn = unborn_base.has_value();
    }
    result.files.assign(args.begin() + static_cast<std::ptrdiff_t>(taken), args.end());
    return result;
}

discovery::Comparison make_comparison(const CommitsAndFiles& commits_and_files, const Options& options)
{
    const std::vector<std::string>& commits = commits_and_files.commits;
    if (commits.size() == 2) {
        bool from_merge_base =
            commits_and_files.from_merge_base || options.diff_from_common_commit || options.merge_base;
        return discovery::Comparison::of_commits(
            from_merge_base ? find_merge_base(commits[0], commits[1]) : commits[0], commits[1]);
    }
    bool from_merge_base = options.merge_base && !commits_and_files.unborn;
    std::string base = from_merge_base ? find_merge_base(commits.front(), "HEAD") : commits.front();
    if (options.staged) {
        return discovery::Comparison::of_index(std::move(base));
    }
    return discovery::Comparison::of_working_tree(std::move(base));
}

void check_argument_combination(const CommitsAndFiles& commits_and_files, const Options& options)
{
    std::size_t count = commits_and_files.commits.size();
    if (count > 2) {
        die("at most two commits allowed; " + std::to_string(count) + " given");
    }
    if (count == 2 && options.staged) {
        die("--staged is not allowed when two commits are given");
    }
    if (count == 2 && !options.diff && !options.diffstat && options.report.empty()) {
        die("--diff, --diffstat or --report is required when two commits are given");
    }
    if (!options.report.empty() && (options.diff || options.diffstat)) {
        die("--report cannot be used with --diff or --diffstat");
    }
    if (options.untracked_given && count == 2) {
        die("--untracked is not allowed when two commits are given");
    }
    if (options.untracked_given && options.staged) {
        die("--untracked is not allowed with --staged");
    }
    if (count < 2 && options.diff_from_common_commit) {
        die("--diff_from_common_commit is only allowed when two commits are given");
    }
}

}  // namespace gvf::frontend
