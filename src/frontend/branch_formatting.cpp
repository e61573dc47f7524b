#include "frontend/branch_formatting.hpp"

#include "discovery/candidate_selection.hpp"
#include "discovery/compute_diff.hpp"
#include "outcome/changed_files.hpp"
#include "outcome/confined_tree.hpp"
#include "trees/formatting_run.hpp"

namespace gvf::frontend {

BranchFormatter::BranchFormatter(std::string base, BranchFormattingSettings settings)
    : m_base(std::move(base)), m_settings(std::move(settings))
{
}

CommitFormatting BranchFormatter::format_commit(const outcome::BranchCommit& commit,
                                                const std::unordered_set<std::string>& touched)
{
    CommitFormatting result;
    for (const std::string& path : touched) {
        m_formatted.erase(path);
    }
    if (!touched.empty()) {
        discovery::Comparison comparison = discovery::Comparison::of_commits(m_base, commit.id);
        discovery::ChangedLines changed_lines = discovery::compute_diff_and_extract_lines(comparison, touched);
        // Each commit's selection is quiet unless the run is verbose: "no modified files to
        // format" is no news for one commit of many.
        int verbosity = m_settings.verbosity >= 1 ? m_settings.verbosity : -1;
        discovery::Selection selection{discovery::Side::commit, m_settings.extensions, m_settings.formatter.binary,
                                       verbosity, m_settings.has_working_tree};
        if (discovery::select_candidates(changed_lines, selection)) {
            trees::FormattingRequest request{comparison, m_settings.formatter, m_settings.jobs,
                                             m_settings.trust_file_modes, m_settings.verbosity};
            std::optional<trees::FormattedTrees> trees = trees::build_formatted_trees(changed_lines, request);
            if (trees && m_settings.confine) {
                std::optional<std::string> confined = outcome::confine_formatting(changed_lines, *trees, verbosity);
                if (confined) {
                    trees->new_tree = std::move(*confined);
                } else {
                    trees.reset();
                }
            }
            if (trees) {
                outcome::ChangedFiles changed = outcome::read_changed_files(commit.id, trees->new_tree);
                for (std::size_t i = 0; i < changed.size(); ++i) {
                    m_formatted[std::string(changed[i].name)] =
                        std::string(changed[i].new_mode) + " " + std::string(changed[i].new_blob);
                }
                if (!changed.empty()) {
                    result.own_changes = trees->new_tree;
                }
            }
        }
    }
    result.tree = m_formatted.empty() ? commit.object.tree : trees::overlay_tree(commit.object.tree, m_formatted);
    return result;
}

}  // namespace gvf::frontend
