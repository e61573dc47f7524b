#include "trees/formatting_run.hpp"

#include "commands/output.hpp"
#include "trees/file_modes.hpp"
#include "trees/formatting_queue.hpp"
#include "trees/staged_entries.hpp"
#include "trees/tree_writer.hpp"

namespace gvf::trees {

namespace {

// The formatted tree, each file's mode from `modes`.
std::string run_varn_format_and_save_to_tree(const discovery::ChangedLines& changed_lines,
                                             const FormattingRequest& request, const FileModes& modes)
{
    PipelineSettings settings{request.comparison, request.formatter};
    Progress progress("Formatting files", changed_lines.size(), request.verbosity);
    std::string tree = create_tree("--index-info", [&](TreeWriter& writer) {
        FormattingQueue queue(changed_lines, modes, settings, request.jobs, progress);
        while (std::optional<std::string> record = queue.next_record()) {
            if (!writer.add(*record)) {
                return;
            }
        }
    });
    progress.finish();
    return tree;
}

}  // namespace

std::optional<FormattedTrees> build_formatted_trees(const discovery::ChangedLines& changed_lines,
                                                    const FormattingRequest& request)
{
    FormattedTrees trees;
    std::vector<std::string> filenames = changed_lines.names();
    switch (request.comparison.side) {
    case discovery::Side::commit:
        trees.old_tree = request.comparison.commit;
        trees.new_tree = run_varn_format_and_save_to_tree(
            changed_lines, request, FileModes::of_tree(request.comparison.commit, filenames));
        break;
    case discovery::Side::index: {
        StagedEntries staged = StagedEntries::read(filenames);
        trees.old_tree = create_tree_from_index(filenames, staged);
        trees.new_tree = run_varn_format_and_save_to_tree(changed_lines, request, FileModes::of_index(staged));
        break;
    }
    case discovery::Side::working_tree:
        trees.old_tree = create_tree_from_workdir(filenames);
        // Without trust in the file system's executable bits Git stored every mode it would store
        // now in the unformatted tree already.
        trees.new_tree = run_varn_format_and_save_to_tree(
            changed_lines, request,
            request.trust_file_modes ? FileModes::of_working_tree() : FileModes::of_tree(trees.old_tree, filenames));
        break;
    }
    if (request.verbosity >= 1) {
        commands::write_line("old tree: " + trees.old_tree);
        commands::write_line("new tree: " + trees.new_tree);
    }
    if (trees.old_tree == trees.new_tree) {
        if (request.verbosity >= 0) {
            commands::write_line("varn-format did not modify any files");
        }
        return std::nullopt;
    }
    return trees;
}

}  // namespace gvf::trees
