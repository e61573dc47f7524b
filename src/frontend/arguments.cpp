#include "frontend/arguments.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"

namespace gvf::frontend {

using commands::die;

namespace {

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

// True for a commit or tag, false for a file name; anything else ends the run.
bool disambiguate_revision(const std::string& value)
{
    commands::RunOptions only_gits_message;
    only_gits_message.name_command = false;
    commands::run(commands::git_command({"rev-parse", value}), only_gits_message);
    std::optional<std::string> type = get_object_type(value);
    if (!type) {
        return false;
    }
    if (*type == "commit" || *type == "tag") {
        return true;
    }
    die("`" + value + "` is a " + *type + ", but a commit or filename was expected");
}

}  // namespace

CommitsAndFiles interpret_args(const std::vector<std::string>& args, const std::vector<std::string>& dash_dash,
                               const std::string& default_commit, const std::optional<std::string>& unborn_base)
{
    // A default commit from the option or the configuration goes to Git before "--", where a
    // word beginning with "-" would be read as an option (--output=FILE writes a file).
    auto the_default = [&] {
        if (!default_commit.empty() && default_commit.front() == '-') {
            die("'" + default_commit + "' is not a commit");
        }
        return default_commit;
    };
    CommitsAndFiles result;
    if (!dash_dash.empty()) {
        if (args.empty() && unborn_base) {
            result.commits = {*unborn_base};
            result.files.assign(dash_dash.begin() + 1, dash_dash.end());
            return result;
        }
        result.commits = args.empty() ? std::vector<std::string>{the_default()} : args;
        for (const std::string& commit : result.commits) {
            std::optional<std::string> type = get_object_type(commit);
            if (!type) {
                die("'" + commit + "' is not a commit");
            }
            if (*type != "commit" && *type != "tag") {
                die("'" + commit + "' is a " + *type + ", but a commit was expected");
            }
        }
        result.files.assign(dash_dash.begin() + 1, dash_dash.end());
        return result;
    }
    std::size_t taken = 0;
    while (taken < args.size() && disambiguate_revision(args[taken])) {
        ++taken;
    }
    result.commits.assign(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(taken));
    if (result.commits.empty()) {
        result.commits.push_back(unborn_base ? *unborn_base : the_default());
    }
    result.files.assign(args.begin() + static_cast<std::ptrdiff_t>(taken), args.end());
    return result;
}

discovery::Comparison make_comparison(const CommitsAndFiles& commits_and_files, const Options& options)
{
    const std::vector<std::string>& commits = commits_and_files.commits;
    if (commits.size() == 2) {
        return discovery::Comparison::of_commits(commits[0], commits[1], options.diff_from_common_commit);
    }
    if (options.staged) {
        return discovery::Comparison::of_index(commits.front());
    }
    return discovery::Comparison::of_working_tree(commits.front());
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
    if (count == 2 && !options.diff) {
        die("--diff is required when two commits are given");
    }
    if (count < 2 && options.diff_from_common_commit) {
        die("--diff_from_common_commit is only allowed when two commits are given");
    }
}

}  // namespace gvf::frontend
