#include "outcome/way_back.hpp"

#include "commands/environment.hpp"
#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "trees/tree_writer.hpp"

namespace gvf::outcome {

const std::string_view k_way_back_ref = "refs/varn-format/last";

namespace {

constexpr std::string_view k_worktree_line = "worktree: ";
constexpr std::string_view k_worktree_line_start = "\nworktree: ";

// The repository directory of this working tree, as the record names it.
std::string this_worktree()
{
    std::string directory = commands::run(commands::git_command({"rev-parse", "--absolute-git-dir"}));
    return commands::quote_path(directory, false);
}

// The commit the ref points at; nothing when there is none.
std::optional<std::string> current_record()
{
    commands::CapturedRun found =
        commands::capture(commands::git_command({"rev-parse", "-q", "--verify", std::string(k_way_back_ref)}));
    if (found.status != 0) {
        return std::nullopt;
    }
    return std::string(commands::trim_line_ends(found.output.out));
}

// The first line of what a Git command said on failure, or how it ended.
std::string failure_reason(const commands::Command& command, const commands::CapturedRun& result)
{
    std::string_view reason = commands::trim(result.output.err);
    reason = reason.substr(0, reason.find('\n'));
    return reason.empty() ? commands::command_returned(command, result.status) : std::string(reason);
}

std::string tree_of(std::size_t count, const WayBackEntryAt& entry_at, bool before)
{
    return trees::create_tree("--index-info", [&](trees::TreeWriter& writer) {
        for (std::size_t i = 0; i < count; ++i) {
            std::optional<WayBackEntry> entry = entry_at(i);
            if (!entry) {
                continue;
            }
            std::string record(entry->mode);
            record += ' ';
            record += before ? entry->before : entry->after;
            record += '\t';
            record += entry->name;
            if (!writer.add(record)) {
                return;
            }
        }
    });
}

std::string commit_tree(const std::string& tree, const std::optional<std::string>& parent, const std::string& message)
{
    // The tool's own commits, which no one pushes or shares, need no name of the user's.
    commands::Environment identity = commands::Environment::capture();
    for (const char* name : {"GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL"}) {
        identity.set(name, "git-varn-format");
    }
    commands::Command command = commands::git_command({"commit-tree", tree, "-m", message});
    if (parent) {
        command.insert(command.end(), {"-p", *parent});
    }
    commands::RunOptions options;
    options.env = &identity;
    return commands::run(command, options);
}

}  // namespace

WayBack make_way_back(std::size_t count, const WayBackEntryAt& entry_at)
{
    std::string written = commit_tree(tree_of(count, entry_at, false), std::nullopt,
                                      "git varn-format: what the run wrote");
    WayBack way_back;
    way_back.commit = commit_tree(tree_of(count, entry_at, true), written,
                                  "git varn-format: the files the run replaced, as they were\n\n" +
                                      std::string(k_worktree_line) + this_worktree());
    way_back.previous = current_record();
    return way_back;
}

WayBackRecord::WayBackRecord(WayBack way_back, std::string_view message, PutBackAll put_back_all)
    : m_way_back(std::move(way_back)), m_put_back_all(std::move(put_back_all))
{
    // Moved only from where the run saw it (none: a ref that must not exist), so that another
    // worktree's run meanwhile is never overwritten unseen.
    commands::Command command =
        commands::git_command({"update-ref", "--create-reflog", "-m", std::string(message),
                               std::string(k_way_back_ref), m_way_back.commit, m_way_back.previous.value_or("")});
    commands::CapturedRun result = commands::capture(command);
    m_recorded = result.status == 0;
    if (!m_recorded) {
        commands::write_error_line("warning: cannot record the way back in " + std::string(k_way_back_ref) + ": " +
                                   failure_reason(command, result));
    }
}

WayBackRecord::~WayBackRecord()
{
    if (!m_kept && m_put_back_all() && m_recorded) {
        withdraw();
    }
}

void WayBackRecord::withdraw() noexcept
{
    try {
        std::string ref(k_way_back_ref);
        if (current_record() != m_way_back.commit) {
            return;  // another worktree's run has recorded its own since
        }
        if (!m_way_back.previous) {
            commands::capture(commands::git_command({"update-ref", "-d", ref, m_way_back.commit}));
            return;
        }
        // The entry goes, and the ref takes the value of the one before it; where the reflog has
        // none (expired), the ref is set back all the same.
        commands::capture(commands::git_command({"reflog", "delete", "--updateref", ref + "@{0}"}));
        std::optional<std::string> now = current_record();
        if (now != m_way_back.previous) {
            commands::capture(commands::git_command(
                {"update-ref", "-m", "git varn-format: no file changed", ref, *m_way_back.previous, now.value_or("")}));
        }
    } catch (...) {
        // The ref is left at a record of files as they are: an undo of it has nothing to do.
    }
}

ChangedFiles read_way_back()
{
    std::string ref(k_way_back_ref);
    commands::CapturedRun found =
        commands::capture(commands::git_command({"rev-parse", "-q", "--verify", ref + "^{commit}"}));
    if (found.status != 0) {
        commands::die("there is no run to undo: " + ref + " does not exist");
    }
    std::string commit(commands::trim_line_ends(found.output.out));
    std::string text = commands::run(commands::git_command({"cat-file", "commit", commit}));
    std::string_view message = std::string_view(text).substr(std::min(text.size(), text.find("\n\n")));
    std::size_t line = message.find(k_worktree_line_start);
    std::string_view recorded = line == std::string_view::npos ? std::string_view()
                                                                : message.substr(line + k_worktree_line_start.size());
    recorded = recorded.substr(0, recorded.find('\n'));
    if (recorded != this_worktree()) {
        commands::die("the last run that wrote files wrote them in another working tree: " +
                      (recorded.empty() ? std::string("(not named)") : std::string(recorded)));
    }
    return read_changed_files(commit + "^", commit);
}

}  // namespace gvf::outcome
