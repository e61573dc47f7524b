#pragma once
// Formatting the commits of a branch, each on the lines it changed since the base.
//
// For each commit X of BASE..HEAD (oldest first, with what X changed against its parent), the files X changed are formatted on their lines that differ between the base and
// X, as `--diff BASE X` would: the diff of the base and X (renames and copies found across all
// of it), the same candidate selection and, with `confine`, the same confining step. A file X
// did not change keeps what the formatting of an earlier commit gave it, so each formatted
// commit differs from the formatted commit before it only in the files X changed. The formatted
// tree is X's whole tree with the formatted files in place.
//
// `format_commits` does the work of all the commits at once: one diff process for every
// commit's diff against the base (see discovery/branch_diffs.hpp), then the candidates of each commit, then every file of every
// commit formatted side by side (see trees/formatting_jobs.hpp), each content and range formatted
// once however many commits hold it. `next_commit` then gives the commits' results in order,
// making their trees through one tree reader and one tree writer for the run, reading and
// writing only the directories on the formatted files' paths (see trees/tree_edit.hpp). Runs at
// the top level.

#include "discovery/changed_lines.hpp"
#include "discovery/formatter.hpp"
#include "outcome/branch_commits.hpp"
#include "trees/formatting_jobs.hpp"
#include "trees/tree_edit.hpp"
#include "trees/tree_maker.hpp"
#include "trees/tree_reader.hpp"

#include <map>
#include <optional>

#include <string>
#include <unordered_set>
#include <vector>

namespace gvf::frontend {

struct BranchFormattingSettings {
    discovery::Formatter formatter;
    std::string extensions;
    int jobs = 1;
    int verbosity = 0;
    bool has_working_tree = true;  // false in a bare repository: no ignore list
    bool confine = false;          // only the edits that touch the changed lines are kept
};

struct CommitFormatting {
    std::string tree;         // the formatted commit's; X's own when the formatting changes nothing
    std::string own_changes;  // with `next_commit(true)`: a tree of the files of X the formatting
                              // changed; empty when none
    const discovery::ChangedLines* candidates = nullptr;  // X's, with their ranges; as long as
                                                          // the formatter lives
};

class BranchFormatter {
public:
    BranchFormatter(std::string base, BranchFormattingSettings settings);

    void format_commits(const std::vector<outcome::BranchCommit>& commits,
                        const std::vector<outcome::ChangedPaths>& changed);

    // The next commit's formatting, in the order of `format_commits`.
    CommitFormatting next_commit(bool with_own_changes);

    const BranchFormattingSettings& settings() const { return m_settings; }

    // Ends the run's tree reader and tree writer, checking how they ended.
    void finish();

private:
    using Files = std::map<std::string, trees::FileChange>;

    struct PlannedCommit {
        const outcome::BranchCommit* commit;
        const outcome::ChangedPaths* changed;
        discovery::ChangedLines candidates;
        std::vector<std::size_t> jobs;  // by candidate position
    };

    std::vector<discovery::ChangedLines> diff_against_base(const std::vector<outcome::BranchCommit>& commits,
                                                           const std::vector<outcome::ChangedPaths>& changed);
    Files formatted_files(const PlannedCommit& planned);
    std::string tree_of(const Files& files);

    std::string m_base;
    BranchFormattingSettings m_settings;
    std::vector<PlannedCommit> m_planned;
    std::vector<trees::FormattingJob> m_jobs;
    std::vector<std::string> m_formatted_blobs;  // by job
    std::size_t m_next = 0;
    // The files whose formatted content differs from the last commit's own, with that content.
    Files m_formatted;
    // Both started with the first tree made and kept for the run.
    std::optional<trees::TreeReader> m_reader;
    std::optional<trees::TreeMaker> m_maker;
};

}  // namespace gvf::frontend
