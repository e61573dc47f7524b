#include "trees/formatting_run.hpp"

#include "commands/output.hpp"
#include "trees/file_modes.hpp"
#include "trees/formatting_queue.hpp"
#include "trees/tree_writer.hpp"

namespace gvf::trees {

std::string run_varn_format_and_save_to_tree(const discovery::ChangedLines& changed_lines,
                                             const std::optional<std::string>& revision, const std::string& binary,
                                             const std::optional<std::string>& style, const FileModes& modes,
                                             const commands::Environment* user_env, int jobs, int verbosity)
{
    FormatSettings settings;
    settings.revision = revision;
    settings.binary = binary;
    settings.style = style;
    settings.env = user_env;
    Progress progress("Formatting files", changed_lines.size(), verbosity);
    FormattingQueue queue(changed_lines, modes, settings, jobs, progress);
    std::string tree =
        create_tree([&] { return queue.next_record(); }, "--index-info", [&] { queue.abandon(); });
    progress.finish();
    return tree;
}

std::optional<FormattedTrees> build_formatted_trees(const discovery::ChangedLines& changed_lines,
                                                    const std::vector<std::string>& commits, bool staged,
                                                    const std::string& binary,
                                                    const std::optional<std::string>& style, int jobs,
                                                    bool trust_file_modes, int verbosity)
{
    FormattedTrees trees;
    std::optional<std::string> revision;
    std::optional<commands::Environment> user_env;
    std::optional<StagedEntries> staged_entries;
    std::vector<std::string> filenames = changed_lines.names();
    if (commits.size() == 2) {
        trees.old_tree = commits[1];
        revision = commits[1];
    } else if (staged) {
        user_env = commands::Environment::capture();
        staged_entries = StagedEntries::read(filenames, *user_env);
        trees.old_tree = create_tree_from_index(filenames, *staged_entries);
        revision = "";
    } else {
        trees.old_tree = create_tree_from_workdir(filenames);
    }
    // Without trust in the file system's executable bits Git stored every mode it would store
    // now in the unformatted tree already.
    bool modes_from_old_tree = !revision && !trust_file_modes;
    FileModes modes = FileModes::read(filenames, modes_from_old_tree ? trees.old_tree : revision,
                                      staged_entries ? &*staged_entries : nullptr);
    trees.new_tree = run_varn_format_and_save_to_tree(changed_lines, revision, binary, style, modes,
                                                      user_env ? &*user_env : nullptr, jobs, verbosity);
    if (verbosity >= 1) {
        commands::write_line("old tree: " + trees.old_tree);
        commands::write_line("new tree: " + trees.new_tree);
    }
    if (trees.old_tree == trees.new_tree) {
        if (verbosity >= 0) {
            commands::write_line("varn-format did not modify any files");
        }
        return std::nullopt;
    }
    return trees;
}

}  // namespace gvf::trees
