/*
 * Rewrites the commits between a base and HEAD with formatted trees, or previews that formatting.
 * `format_each_commit` settles the base, takes the repository lock, lists the commits and takes
 * one result per commit from `BranchFormatter`. The results go one of two ways: into `previews`,
 * which are shown or reported, or through the `CommitWriter` into `changed`, whose last id HEAD is
 * moved to. Checks on options, waiting operations and uncommitted changes come before the
 * formatting; the one on hidden changes waits until the new tip exists. HEAD moves only after the
 * new commits are written.
 */
#include "frontend/each_commit.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/run.hpp"
#include "commands/signals.hpp"
#include "commands/text.hpp"
#include "discovery/candidate_selection.hpp"
#include "discovery/file_words.hpp"
#include "frontend/arguments.hpp"
#include "frontend/branch_formatting.hpp"
#include "frontend/history.hpp"
#include "frontend/report_output.hpp"
#include "outcome/branch_commits.hpp"
#include "outcome/branch_move.hpp"
#include "outcome/commit_preview.hpp"
#include "outcome/new_commits.hpp"
#include "outcome/pushed_commits.hpp"
#include "outcome/rewrite_refusals.hpp"
#include "trees/repository_lock.hpp"

#include <optional>

namespace gvf::frontend {

namespace {

using commands::die;

// `^{commit}` peels a tag to its commit and makes the query fail for a word that names something
// else, such as a blob. A failure comes back as nothing, without a message, so that each caller
// can choose its own.
std::optional<std::string> resolve_commit(const std::string& word)
{
    commands::CapturedRun query =
        commands::capture(commands::git_command({"rev-parse", "--quiet", "--verify", word + "^{commit}"}));
    if (query.status != 0) {
        return std::nullopt;
    }
    return std::string(commands::trim(query.output.out));
}

// Tells apart the reasons why HEAD may not resolve. A symbolic HEAD without a commit is a branch
// that has none yet. Otherwise `rev-parse` is run again without `--quiet`, so that Git's own
// message ends the run; the last `die` is reached only if that second query succeeds.
std::string head_commit()
{
    if (std::optional<std::string> head = resolve_commit("HEAD")) {
        return *head;
    }
    if (commands::capture(commands::git_command({"symbolic-ref", "--quiet", "HEAD"})).status == 0) {
        die("the branch has no commit yet: there is no commit to format");
    }
    commands::RunOptions only_gits_message;
    only_gits_message.name_command = false;
    commands::run(commands::git_command({"rev-parse", "--verify", "HEAD"}), only_gits_message);
    die("HEAD names no commit");
}

// The upstream HEAD's branch is set to follow ("origin/main"), whether or not it is still there;
// empty when there is none.
std::string configured_upstream()
{
    commands::CapturedRun branch = commands::capture(commands::git_command({"symbolic-ref", "--quiet", "HEAD"}));
    if (branch.status != 0) {
        return "";
    }
    commands::CapturedRun upstream = commands::capture(commands::git_command(
        {"for-each-ref", "--format=%(upstream:short)", std::string(commands::trim(branch.output.out))}));
    return upstream.status == 0 ? std::string(commands::trim(upstream.output.out)) : "";
}

// The commit the branch started from when no word names one: the default commit when the
// command line or the configuration sets one, else the branch's upstream.
std::string default_upstream(const Options& options)
{
    if (options.commit_configured) {
        return options.commit;
    }
    // `format_each_commit` calls this even when the user gave words, so a missing upstream may
    // stop the run only when `args` is empty.
    if (options.args.empty() && !resolve_commit("@{upstream}")) {
        std::string upstream = configured_upstream();
        die("--each-commit needs the commit the branch started from, and the branch" +
                (upstream.empty() ? std::string(" has no upstream") : "'s upstream " + upstream + " is gone"),
            "name it, for example: git varn-format --each-commit main");
    }
    return "@{upstream}";
}

void refuse_option(bool given, const std::string& option)
{
    if (given) {
        die(option + " cannot be used with --each-commit");
    }
}

// The commit whose merge base with HEAD is the base.
std::string upstream_of(const CommitsAndFiles& words, const Options& options, const std::string& head)
{
    // This function is called for an argument of `find_merge_base`, so a bad combination of
    // options is reported before Git is asked for a merge base.
    refuse_option(options.staged, "--staged");
    refuse_option(options.patch, "--patch");
    refuse_option(options.merge, "--merge");
    refuse_option(options.force, "--force");
    refuse_option(options.untracked_given, "--untracked");
    if (!options.report.empty() && (options.diff || options.diffstat)) {
        die("--report cannot be used with --diff or --diffstat");
    }
    const std::vector<std::string>& commits = words.commits;
    if (commits.size() > 2) {
        die("--each-commit takes one commit, or a range that ends at HEAD; " + std::to_string(commits.size()) +
            " given");
    }
    // `resolve_commit` gives nothing for an unknown word, and nothing is unequal to `head`, so
    // such a word is refused here as well.
    if (commits.size() == 2 && resolve_commit(commits[1]) != head) {
        die("--each-commit formats the commits of HEAD: the range must end at HEAD, not at '" + commits[1] + "'");
    }
    if (!resolve_commit(commits[0])) {
        die("--each-commit cannot format a branch from its root commit; name a commit it started from");
    }
    return commits[0];
}

// The short forms of `ids`, from one call.
std::vector<std::string> short_ids(const std::vector<std::string>& ids)
{
    // `unsorted` keeps the commits in the order given. Plain `--no-walk` would sort them by commit
    // time, and the caller matches short forms to ids by position.
    commands::Command command = commands::git_command({"rev-list", "--abbrev-commit", "--no-walk=unsorted"});
    command.insert(command.end(), ids.begin(), ids.end());
    std::string listing = commands::run(command);
    std::vector<std::string> shown;
    for (std::string_view line : commands::split_text(listing, '\n')) {
        shown.emplace_back(line);
    }
    // Makes the result as long as `ids`, whether or not the split left an empty piece at the end,
    // so that indexing by the position of an id stays in range.
    shown.resize(ids.size());
    return shown;
}

// `old` points into the `commits` vector of `format_each_commit`, which must stay alive and must
// not grow while these are in use.
struct NewCommit {
    const outcome::BranchCommit* old;
    std::string id;
};

// After HEAD moved: the changed commits, the way back, and at verbosity 1 the commits whose
// signature could not be kept.
void report_new_commits(const std::vector<NewCommit>& changed, const std::vector<std::string>& shown,
                        bool signs, int verbosity)
{
    if (verbosity < 0) {
        return;
    }
    commands::write_line("changed commits:");
    for (std::size_t i = 0; i < changed.size(); ++i) {
        // `shown` holds the base, the old HEAD and then the new commits, so `changed[0]` goes with
        // `shown[2]`.
        commands::write_line("    " + changed[i].old->short_id + " -> " + shown[i + 2] + " " + changed[i].old->subject);
    }
    commands::write_line("HEAD was " + shown[1] + "; to undo: git reset --keep ORIG_HEAD");
    if (verbosity >= 1 && !signs) {
        // The heading waits for the first signed commit, so a branch without signatures prints
        // none.
        bool header_written = false;
        for (const NewCommit& commit : changed) {
            if (commit.old->object.signed_commit) {
                if (!header_written) {
                    commands::write_line("signatures dropped (set commit.gpgSign to sign the new commits):");
                    header_written = true;
                }
                commands::write_line("    " + outcome::describe_commit(*commit.old));
            }
        }
    }
}

// Moves HEAD to the last of the new commits and says what changed.
int move_to_new_commits(const std::string& base, const std::string& head, const std::vector<NewCommit>& changed,
                        bool signs, int verbosity)
{
    // `changed` must not be empty here; the caller returns earlier when it is. The checks and
    // `short_ids` run while HEAD is still at `head`, so a stop in one of them leaves the branch
    // unmoved.
    outcome::refuse_hidden_changes(head, changed.back().id);
    outcome::warn_if_pushed(*changed.front().old);
    std::vector<std::string> ids = {base, head};
    for (const NewCommit& commit : changed) {
        ids.push_back(commit.id);
    }
    std::vector<std::string> shown = short_ids(ids);
    // An interrupt during the move ends the run only once the user has been told that HEAD moved
    // and how to undo it.
    commands::HeldInterrupts held;
    outcome::move_branch(head, changed.back().id,
                         "varn-format --each-commit: formatted " + std::to_string(changed.size()) +
                             (changed.size() == 1 ? " commit" : " commits") + " since " + shown[0]);
    report_new_commits(changed, shown, signs, verbosity);
    // Flushed while `held` is still alive, so that the way to undo the move is out before a
    // waiting interrupt can end the run.
    commands::flush_output();
    return 1;
}

// The end of a run that has nothing to format: the message, and the empty report when one is
// asked for.
int nothing_to_format(const Options& options, const discovery::Formatter& formatter)
{
    // A negative verbosity silences the message only; a report that was asked for is still
    // printed, with an empty list of commits.
    if (options.verbosity() >= 0) {
        commands::write_line("no commit needs formatting");
    }
    return options.report.empty() ? 0 : print_commit_reports(options, formatter, {});
}

}  // namespace

int format_each_commit(const EachCommitRun& run)
{
    const Options& options = run.options;
    int verbosity = options.verbosity();
    // The later choices between showing and rewriting hang on this flag: it makes the lock shared,
    // skips the checks for a waiting operation and uncommitted changes, and leaves `writer` empty.
    bool preview = options.diff || options.diffstat || !options.report.empty();
    if (!preview && !commands::find_run_directory().has_working_tree) {
        die("--each-commit moves HEAD and updates the working tree: it needs a repository with a working tree",
            "with --diff or --diffstat it shows what it would change");
    }
    // Resolved once. The steps below get this id rather than the word HEAD, so they work from the
    // same commit even if HEAD moves meanwhile.
    std::string head = head_commit();
    CommitsAndFiles words = interpret_args(options.args, run.dash_dash, default_upstream(options), std::nullopt,
                                           options.commit_from_setting ? "varnFormat.commit" : "");
    std::string base = find_merge_base(upstream_of(words, options, head), head);
    if (words.files_after_dash_dash) {
        discovery::check_file_words_match(words.files, discovery::Comparison::of_commits(base, head));
    }
    // Taken before the working tree is checked: another run writing files meanwhile would leave
    // it changed after the check.
    std::optional<trees::RepositoryLock> lock(std::in_place, commands::git_dir(),
                                              preview ? trees::LockKind::shared : trees::LockKind::exclusive,
                                              verbosity < 0);
    if (!preview) {
        outcome::refuse_operation_in_progress();
    }
    std::vector<outcome::BranchCommit> commits = outcome::list_branch_commits(base, head);
    // An empty range ends here, before uncommitted changes are looked for, so a changed working
    // tree does not stop a run that has nothing to do.
    if (commits.empty()) {
        return nothing_to_format(options, discovery::Formatter{run.binary, options.style});
    }
    if (!preview) {
        outcome::refuse_uncommitted_changes();
    }
    // The file words are used before `cd_to_toplevel`: a relative word means a path under the
    // directory the run began in, and would name another one afterwards.
    std::vector<outcome::ChangedPaths> changed_paths = outcome::list_changed_paths(commits, words.files);

    bool has_working_tree = discovery::cd_to_toplevel();
    BranchFormatter formatter(base, BranchFormattingSettings{discovery::Formatter{run.binary, options.style},
                                                             options.extensions, options.jobs, verbosity,
                                                             has_working_tree, options.confine});
    formatter.format_commits(commits, changed_paths);
    // Stays empty in a preview, so that no commit is written. The key below is in lower case
    // because the map holds Git's keys that way.
    std::optional<outcome::CommitWriter> writer;
    if (!preview) {
        writer.emplace(config_flag(run.config, "commit.gpgsign", false));
    }
    std::vector<outcome::CommitPreview> previews;
    std::vector<NewCommit> changed;
    // The parent for the next new commit: it starts at `base` and follows each commit, kept or
    // written.
    std::string tip = base;
    // Take A, B and C, where A needs nothing and B does. A is kept and becomes `tip`, B' is
    // written on A, and C is written on B' even if its tree is unchanged, because its parent is
    // new. `next_commit` has to be called once for each commit, in the order of the list, to keep
    // the results in step.
    for (std::size_t i = 0; i < commits.size(); ++i) {
        const outcome::BranchCommit& commit = commits[i];
        CommitFormatting formatting = formatter.next_commit(preview);
        if (preview) {
            // A preview goes by `own_changes` instead of comparing trees, so a commit that would
            // be rewritten only because of an earlier one is not shown.
            if (!formatting.own_changes.empty()) {
                previews.push_back(outcome::CommitPreview{&commit, formatting.own_changes, formatting.candidates});
            }
        } else if (changed.empty() && formatting.tree == commit.object.tree) {
            tip = commit.id;
        } else {
            tip = writer->write(commit, formatting.tree, tip);
            changed.push_back(NewCommit{&commit, tip});
        }
    }
    // Both `finish` calls come before the results are used, so HEAD cannot move while the writer
    // still has work to end.
    formatter.finish();
    if (writer) {
        writer->finish();
    }
    // At most one of the two lists has entries: the loop fills `previews` in a preview and
    // `changed` otherwise.
    if (previews.empty() && changed.empty()) {
        return nothing_to_format(options, formatter.settings().formatter);
    }
    // `lock` is still held, so the move is made under the same exclusive lock as the checks on the
    // working tree.
    if (!preview) {
        return move_to_new_commits(base, head, changed, writer->signs(), verbosity);
    }
    outcome::warn_if_pushed(*previews.front().commit);
    // Nothing of the repository is written any more; a diff in a pager must not keep others out.
    lock.reset();
    if (!options.report.empty()) {
        std::vector<CommitReport> reports;
        for (const outcome::CommitPreview& commit : previews) {
            reports.push_back(CommitReport{commit.commit->id, {commit.commit->id, commit.formatted}, commit.candidates});
        }
        return print_commit_reports(options, formatter.settings().formatter, reports);
    }
    // Without a report, a preview has `--diff` or `--diffstat`, so the second argument is true
    // exactly when `--diffstat` was given alone.
    return outcome::show_commit_previews(previews, !options.diff);
}

}  // namespace gvf::frontend
