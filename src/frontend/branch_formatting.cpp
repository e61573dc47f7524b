#include "frontend/branch_formatting.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "discovery/branch_diffs.hpp"
#include "discovery/candidate_selection.hpp"
#include "outcome/changed_files.hpp"
#include "outcome/confined_tree.hpp"
#include "trees/tree_maker.hpp"

namespace gvf::frontend {

BranchFormatter::BranchFormatter(std::string base, BranchFormattingSettings settings)
    : m_base(std::move(base)), m_settings(std::move(settings))
{
}

namespace {

// "MODE ID" as a tree's file entry.
trees::FileChange file_change(const std::string& entry)
{
    std::size_t space = entry.find(' ');
    std::uint64_t mode = commands::parse_unsigned(std::string_view(entry).substr(0, space), 8).value_or(0);
    return trees::FileChange{static_cast<std::uint32_t>(mode), entry.substr(space + 1)};
}

}  // namespace

// Each commit's diff against the base, for the paths it changed. Where the base has every one
// of them, the diff is that of two small trees of those files, as the base and the commit hold
// them: it costs the commit's own files, and no rename can pair them with others.
std::vector<discovery::ChangedLines> BranchFormatter::diff_against_base(
    const std::vector<outcome::BranchCommit>& commits, const std::vector<outcome::ChangedPaths>& changed)
{
    std::string base_tree = commands::run(commands::git_command({"rev-parse", m_base + "^{tree}"}));
    // A path's entry in the base is its entry in the parent of the first commit that changed it.
    std::unordered_map<std::string, std::optional<std::string>> in_base;
    std::vector<discovery::BranchDiffRequest> requests;
    for (std::size_t i = 0; i < commits.size(); ++i) {
        Files old_files;
        Files new_files;
        bool small_trees = true;
        for (const std::string& path : changed[i].paths) {
            auto parent = changed[i].parent_entries.find(path);
            auto [base_entry, first] = in_base.try_emplace(path);
            if (first && parent != changed[i].parent_entries.end()) {
                base_entry->second = parent->second;
            }
            if (!base_entry->second) {
                small_trees = false;
                continue;
            }
            old_files[path] = file_change(*base_entry->second);
            if (auto entry = changed[i].entries.find(path); entry != changed[i].entries.end()) {
                new_files[path] = file_change(entry->second);
            }
        }
        if (small_trees && !changed[i].paths.empty()) {
            requests.push_back(discovery::BranchDiffRequest{tree_of(old_files), tree_of(new_files), &changed[i].paths});
        } else {
            requests.push_back(discovery::BranchDiffRequest{base_tree, commits[i].object.tree, &changed[i].paths});
        }
    }
    return discovery::compute_branch_diffs(requests);
}

void BranchFormatter::format_commits(const std::vector<outcome::BranchCommit>& commits,
                                     const std::vector<outcome::ChangedPaths>& changed)
{
    std::vector<discovery::ChangedLines> diffs = diff_against_base(commits, changed);
    // Each commit's selection is quiet unless the run is verbose: "no modified files to format"
    // is no news for one commit of many.
    int verbosity = m_settings.verbosity >= 1 ? m_settings.verbosity : -1;
    discovery::Selection selection{discovery::Side::commit, m_settings.extensions, m_settings.formatter.binary,
                                   verbosity, m_settings.has_working_tree};
    // One question to the formatter for every name any commit changed.
    discovery::IgnoreList ignore_list;
    if (m_settings.has_working_tree) {
        discovery::ChangedLines names;
        for (const discovery::ChangedLines& diff : diffs) {
            for (const discovery::FileRanges& file : diff) {
                if (!names.contains(file.file)) {
                    names.add_range(file.file, discovery::Range{1, 1});
                }
            }
        }
        ignore_list = discovery::list_ignored_files(m_settings.formatter.binary, names);
        selection.ignore_list = &ignore_list;
    }
    for (std::size_t i = 0; i < commits.size(); ++i) {
        PlannedCommit planned{&commits[i], &changed[i], std::move(diffs[i]), {}};
        if (m_settings.verbosity >= 1) {
            commands::write_line("formatting " + outcome::describe_commit(commits[i]));
        }
        if (!planned.candidates.empty() && discovery::select_candidates(planned.candidates, selection)) {
            // The diff gives each file's id and mode in the commit.
            for (std::size_t position = 0; position < planned.candidates.size(); ++position) {
                discovery::FileRanges file = planned.candidates[position];
                planned.jobs.push_back(m_jobs.size());
                m_jobs.push_back(trees::FormattingJob{std::string(file.file), std::string(file.id), file.mode,
                                                      std::vector<discovery::Range>(file.ranges.begin(),
                                                                                    file.ranges.end())});
            }
        }
        m_planned.push_back(std::move(planned));
    }
    m_formatted_blobs =
        trees::format_jobs(m_jobs, trees::JobSettings{m_settings.formatter, m_settings.jobs, m_settings.verbosity});
}

// The commit's files whose formatted content differs from its own, with that content; confined
// to the edits that touch the changed lines when the run confines.
BranchFormatter::Files BranchFormatter::formatted_files(const PlannedCommit& planned)
{
    Files formatted;
    Files candidates;
    for (std::size_t position = 0; position < planned.jobs.size(); ++position) {
        const trees::FormattingJob& job = m_jobs[planned.jobs[position]];
        trees::FileChange entry{job.mode, m_formatted_blobs[planned.jobs[position]]};
        if (entry.id != job.blob) {
            formatted[job.path] = entry;
        }
        candidates[job.path] = std::move(entry);
    }
    if (!m_settings.confine || formatted.empty()) {
        return formatted;
    }
    int verbosity = m_settings.verbosity >= 1 ? m_settings.verbosity : -1;
    trees::FormattedTrees trees{planned.commit->id, tree_of(candidates)};
    std::optional<std::string> confined = outcome::confine_formatting(planned.candidates, trees, verbosity);
    formatted.clear();
    if (confined) {
        outcome::ChangedFiles changed = outcome::read_changed_files(planned.commit->id, *confined);
        for (std::size_t i = 0; i < changed.size(); ++i) {
            std::uint64_t mode = commands::parse_unsigned(changed[i].new_mode, 8).value_or(0);
            formatted[std::string(changed[i].name)] =
                trees::FileChange{static_cast<std::uint32_t>(mode), std::string(changed[i].new_blob)};
        }
    }
    return formatted;
}

// A tree of `files` alone.
std::string BranchFormatter::tree_of(const Files& files)
{
    if (!m_maker) {
        m_maker.emplace();
    }
    std::vector<Files::const_iterator> at;
    for (auto it = files.begin(); it != files.end(); ++it) {
        at.push_back(it);
    }
    return m_maker->make(at.size(), [&](std::size_t position) {
        return trees::TreeEntry{at[position]->second.mode, at[position]->second.id, at[position]->first};
    });
}

CommitFormatting BranchFormatter::next_commit(bool with_own_changes)
{
    const PlannedCommit& planned = m_planned.at(m_next++);
    for (const std::string& path : planned.changed->paths) {
        m_formatted.erase(path);
    }
    Files own = formatted_files(planned);
    for (const auto& [path, entry] : own) {
        m_formatted[path] = entry;
    }
    CommitFormatting result;
    result.candidates = &planned.candidates;
    if (with_own_changes && !own.empty()) {
        result.own_changes = tree_of(own);
    }
    const outcome::CommitObject& object = planned.commit->object;
    if (m_formatted.empty()) {
        result.tree = object.tree;
        return result;
    }
    if (!m_reader) {
        m_reader.emplace();
    }
    if (!m_maker) {
        m_maker.emplace();
    }
    std::vector<trees::EditedEntry> entries = trees::edited_entries(
        [&](const std::string& tree) -> const std::vector<trees::TreeListingEntry>& { return m_reader->read(tree); },
        object.tree, m_formatted);
    result.tree = m_maker->make(entries.size(), [&](std::size_t position) {
        return trees::TreeEntry{entries[position].mode, entries[position].id, entries[position].path};
    });
    return result;
}

void BranchFormatter::finish()
{
    if (m_reader) {
        m_reader->finish();
    }
    if (m_maker) {
        m_maker->finish();
    }
}

}  // namespace gvf::frontend
