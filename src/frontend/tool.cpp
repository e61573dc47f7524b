#include "frontend/tool.hpp"

#include "commands/environment.hpp"
#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "discovery/candidate_selection.hpp"
#include "discovery/compute_diff.hpp"
#include "discovery/file_words.hpp"
#include "discovery/formatter.hpp"
#include "discovery/merge_parents.hpp"
#include "discovery/untracked_files.hpp"
#include "frontend/arguments.hpp"
#include "frontend/config.hpp"
#include "frontend/each_commit.hpp"
#include "frontend/install_hook.hpp"
#include "frontend/parse_options.hpp"
#include "frontend/report_output.hpp"
#include "frontend/unborn_head.hpp"
#include "outcome/apply_changes.hpp"
#include "outcome/confined_tree.hpp"
#include "outcome/show_result.hpp"
#include "outcome/undo.hpp"
#include "trees/conversion_check.hpp"
#include "trees/formatting_run.hpp"
#include "trees/repository_lock.hpp"

#include <filesystem>
#include <iostream>
#include <unordered_set>

namespace gvf::frontend {

namespace {

std::string current_directory()
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::current_path(error);
    if (error) {
        commands::die("cannot read the current directory: " + error.message());
    }
    return path.string();
}

// A formatter path from the configuration is relative to the top level (a formatter kept in the
// repository works from every directory); one from the command line to where the run started.
std::string formatter_path(const Options& options)
{
    bool relative_path = options.binary.find('/') != std::string::npos && options.binary.front() != '/';
    std::string against = relative_path && options.binary_configured ? commands::find_run_directory().path : current_directory();
    return discovery::absolute_binary_path(options.binary, against);
}

// The untracked files among the candidates, named relative to the top level.
using UntrackedNames = std::unordered_set<std::string>;

// The formatted trees of the change's candidates; nothing when there is nothing to format or
// the formatting changed nothing. With `confine` the new tree is the confined one, or nothing
// when no edit is kept. The changed lines end here, so that the outcome, which reads the trees'
// own diff, never holds them beside its own list of the files; only a report, which names the
// formatter's words for each file, has them handed to `kept`.
std::optional<trees::FormattedTrees> format_changed_lines(const trees::FormattingRequest& request,
                                                          const CommitsAndFiles& commits_and_files,
                                                          const Options& options, UntrackedNames& untracked,
                                                          discovery::ChangedLines* kept = nullptr)
{
    const std::vector<std::string>& files = commits_and_files.files;
    discovery::ChangedLines changed_lines = discovery::compute_diff_and_extract_lines(request.comparison, files);
    for (const std::string& head : commits_and_files.merge_heads) {
        changed_lines = discovery::keep_lines_changed_from(
            changed_lines, discovery::compute_diff_and_extract_lines(discovery::Comparison::of_index(head), files));
    }
    if (!commits_and_files.merge_heads.empty() && request.verbosity >= 1) {
        commands::write_verbose_line("Concluding a merge: only lines that differ from HEAD and from MERGE_HEAD count");
    }
    if (commits_and_files.files_after_dash_dash) {
        discovery::check_file_words_match(files, request.comparison);
    }
    std::vector<std::string> untracked_files;
    if (request.comparison.side == discovery::Side::working_tree) {
        untracked_files = discovery::find_untracked_files(files, options.untracked);
    } else if (request.verbosity >= 0) {
        for (const std::string& word : discovery::untracked_words(files)) {
            commands::write_error_line("skipping " + commands::display_name(word) + ": not tracked (git add -N " +
                                       commands::display_name(word) + " to include it)");
        }
    }
    bool has_working_tree = discovery::cd_to_toplevel();
    discovery::add_untracked_files(changed_lines, untracked_files, options.extensions);
    if (!has_working_tree && request.comparison.side != discovery::Side::commit) {
        // A bare repository's index, if it has one, is nobody's staged work.
        commands::die("--staged needs a repository with a working tree");
    }
    discovery::Selection selection{request.comparison.side, options.extensions, request.formatter.binary,
                                   request.verbosity, has_working_tree};
    if (!discovery::select_candidates(changed_lines, selection)) {
        return std::nullopt;
    }
    for (std::string& name : untracked_files) {
        if (changed_lines.contains(name)) {
            untracked.insert(std::move(name));
        }
    }
    std::optional<trees::FormattedTrees> trees = trees::build_formatted_trees(changed_lines, request);
    if (trees && options.confine) {
        std::optional<std::string> confined = outcome::confine_formatting(changed_lines, *trees, request.verbosity);
        if (!confined) {
            return std::nullopt;
        }
        trees->new_tree = std::move(*confined);
    }
    if (kept != nullptr) {
        *kept = std::move(changed_lines);
    }
    return trees;
}

int show_or_apply(const Options& options, discovery::Side side, bool trust_file_modes, const UntrackedNames& untracked,
                  const trees::FormattedTrees& trees, std::optional<trees::RepositoryLock>& lock)
{
    if (options.diff || options.diffstat) {
        // Nothing of the repository is written any more; a diff in a pager must not keep others out.
        lock.reset();
    }
    if (options.diff) {
        return outcome::print_diff(trees.old_tree, trees.new_tree);
    }
    if (options.diffstat) {
        return outcome::print_diffstat(trees.old_tree, trees.new_tree);
    }
    int verbosity = options.verbosity();
    outcome::ApplyRequest request{side, options.force, options.patch, options.merge, trust_file_modes, verbosity};
    request.untracked = &untracked;
    request.hidden_edits = trees.hidden_edits;
    return outcome::apply_changes(trees.old_tree, trees.new_tree, request);
}

// `--undo` takes nothing given on the command line that says what to format or how to show it.
int undo_last_run(const Options& options, const SplitWords& words)
{
    if (!options.args.empty() || !words.dash_dash.empty() || options.diff || options.diffstat || options.patch ||
        options.staged || options.merge || !options.report.empty() || options.each_commit || options.install_hook ||
        options.untracked_given) {
        // Settings such as varnFormat.confine say nothing about an undo.
        commands::die("--undo takes no commit or file, and no --diff, --diffstat, --patch, --staged, --merge, "
                      "--report, --each-commit, --install-hook or --untracked");
    }
    trees::RepositoryLock lock(commands::git_dir(), trees::LockKind::exclusive, options.verbosity() < 0);
    if (!discovery::cd_to_toplevel()) {
        commands::die("--undo needs a repository with a working tree");
    }
    return outcome::undo_last_run(outcome::UndoRequest{options.force, options.verbosity()});
}

}  // namespace

int run_tool(const std::string& program, const std::vector<std::string>& arguments)
{
    commands::prepare_tool_environment();
    commands::EarlyRepositoryQuery early_query;
    ConfigMap config = load_git_config();
    commands::set_quote_path(config_flag(config, "core.quotepath", true));
    trees::tell_autocrlf(config_value(config, "core.autocrlf"));
    SplitWords words = split_dash_dash(arguments);
    Options options = parse_options(words.before, config, std::cout, std::cerr);
    int verbosity = options.verbosity();
    discovery::set_formatter_origin(options.binary_given        ? discovery::FormatterOrigin::option
                                    : options.binary_configured ? discovery::FormatterOrigin::setting
                                                                : discovery::FormatterOrigin::default_name);
    if (options.undo) {
        return undo_last_run(options, words);
    }
    if (options.diff || options.diffstat) {
        // Standard output holds what Git shows and the one-line results, which scripts keep.
        commands::send_verbose_lines_to_standard_error();
    }
    if (!options.report.empty()) {
        // Standard output holds the report alone.
        commands::send_all_lines_to_standard_error();
    }
    if (options.install_hook) {
        if (!options.args.empty() || !words.dash_dash.empty()) {
            const std::string& first = options.args.empty() ? words.dash_dash.front() : options.args.front();
            if (first == "check" || first == "fix") {
                commands::die("--install-hook takes no commit or file", "the mode goes after \"=\": --install-hook=" + first);
            }
            commands::die("--install-hook takes no commit or file");
        }
        return install_hook(*options.install_hook, program);
    }
    if (options.each_commit) {
        return format_each_commit(EachCommitRun{options, config, words.dash_dash, formatter_path(options)});
    }

    CommitsAndFiles commits_and_files =
        interpret_args(options.args, words.dash_dash, options.commit, unborn_head_base(options),
                       options.commit_from_setting ? "varnFormat.commit" : "");
    check_argument_combination(commits_and_files, options);
    trees::FormattingRequest request{
        make_comparison(commits_and_files, options),
        discovery::Formatter{formatter_path(options), options.style},
        options.jobs,
        verbosity,
    };
    bool trust_file_modes = config_flag(config, "core.filemode", true);

    // Taken before the change is read: a run that read it while another wrote files would see
    // them half written.
    bool writes_nothing = options.diff || options.diffstat || !options.report.empty();
    std::string git_dir = commands::git_dir();
    std::optional<trees::RepositoryLock> lock(std::in_place, git_dir,
                                              writes_nothing ? trees::LockKind::shared : trees::LockKind::exclusive,
                                              verbosity < 0);
    if (request.comparison.side == discovery::Side::index && !options.merge_base && !commits_and_files.unborn &&
        commits_and_files.commits == std::vector<std::string>{"HEAD"}) {
        commits_and_files.merge_heads = discovery::read_merge_heads(git_dir);
    }
    UntrackedNames untracked;
    if (!options.report.empty()) {
        discovery::ChangedLines changed_lines;
        std::optional<trees::FormattedTrees> trees =
            format_changed_lines(request, commits_and_files, options, untracked, &changed_lines);
        lock.reset();
        return print_report(options, request, changed_lines, trees);
    }
    std::optional<trees::FormattedTrees> trees =
        format_changed_lines(request, commits_and_files, options, untracked);
    if (!trees) {
        return 0;
    }
    return show_or_apply(options, request.comparison.side, trust_file_modes, untracked, *trees, lock);
}

}  // namespace gvf::frontend
