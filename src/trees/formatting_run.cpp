#include "trees/formatting_run.hpp"

#include "commands/output.hpp"
#include "trees/conversion_check.hpp"
#include "trees/entry_table.hpp"
#include "trees/formatting_queue.hpp"
#include "trees/tree_writer.hpp"

namespace gvf::trees {

namespace {

// The formatted tree; `entries` as `PipelineSettings` describes them.
std::string run_varn_format_and_save_to_tree(const discovery::ChangedLines& changed_lines,
                                             const FormattingRequest& request, const EntryTable* entries)
{
    std::vector<bool> converted = find_converted_paths(changed_lines);
    PipelineSettings settings{request.comparison, request.formatter, entries, converted};
    Progress progress("Formatting files", changed_lines.size(), request.verbosity);
    std::string tree = create_tree("--index-info", [&](TreeWriter& writer) {
        FormattingQueue queue(changed_lines, settings, request.jobs, progress);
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
    switch (request.comparison.side) {
    case discovery::Side::commit: {
        trees.old_tree = request.comparison.commit;
        EntryTable entries = EntryTable::of_tree(request.comparison.commit, changed_lines);
        trees.new_tree = run_varn_format_and_save_to_tree(changed_lines, request, &entries);
        break;
    }
    case discovery::Side::index: {
        EntryTable staged = EntryTable::of_index(changed_lines);
        trees.old_tree = create_tree_from_index(changed_lines, staged);
        trees.new_tree = run_varn_format_and_save_to_tree(changed_lines, request, &staged);
        break;
    }
    case discovery::Side::working_tree:
        trees.old_tree = create_tree_from_workdir(changed_lines);
        if (request.trust_file_modes) {
            trees.new_tree = run_varn_format_and_save_to_tree(changed_lines, request, nullptr);
        } else {
            // Without trust in the file system's executable bits Git stored every mode it would
            // store now in the unformatted tree already.
            EntryTable recorded = EntryTable::of_tree(trees.old_tree, changed_lines);
            trees.new_tree = run_varn_format_and_save_to_tree(changed_lines, request, &recorded);
        }
        break;
    }
    if (request.verbosity >= 1) {
        commands::write_verbose_line("old tree: " + trees.old_tree);
        commands::write_verbose_line("new tree: " + trees.new_tree);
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
