/*
 * Builds a tree in which formatting edits away from the changed lines are undone, starting from
 * the formatted tree. One pass over the diff of the two trees sorts each file into kept, put back
 * or mixed, and `ConfinedTreeWriter` receives entries for the last two kinds. Old blobs go to the
 * index at once, while mixed contents pass through a blob hasher and wait in a queue until their
 * ids arrive. `finish` must come after the last file, since it drains that queue before the tree
 * is made.
 */
#include "outcome/confined_tree.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/output.hpp"
#include "outcome/confinement.hpp"
#include "trees/blob_hasher.hpp"
#include "trees/formatter_edits.hpp"
#include "trees/temporary_index.hpp"
#include "trees/tree_writer.hpp"

#include <deque>

namespace gvf::outcome {

namespace {

// Contents handed to Git and not yet answered with their ids: enough to keep Git busy, few
// enough that neither pipe between the tool and Git can fill.
constexpr std::size_t k_blobs_in_flight = 64;

// The third tree: the formatted tree with the entries of the files whose content confining
// changed replaced. The temporary index, its update process and the blob writer start with the
// first such file; they are declared in the order that reaps the children before the index goes.
class ConfinedTreeWriter {
public:
    explicit ConfinedTreeWriter(const std::string& formatted_tree) : m_formatted_tree(formatted_tree) {}

    // The blob already has an id, so its entry may overtake contents still waiting for theirs.
    void add_blob(const trees::FileEdits& file, std::string_view blob) { add(file.mode, blob, file.name); }

    // Writes the content to a file of the hasher's, submits it, and queues the name and mode that
    // its id will need later. The file is closed before it is submitted, so it is complete when
    // Git is told of it.
    void add_content(const trees::FileEdits& file, const std::string& content)
    {
        if (!m_hasher) {
            m_hasher.emplace();
        }
        std::size_t position = m_next_position++;
        commands::Fd out = m_hasher->create_file(position);
        if (!commands::write_all(out.get(), content)) {
            commands::die("cannot write " + m_hasher->file_path(position));
        }
        out.close();
        m_hasher->submit(position);
        m_waiting.push_back(Waiting{file.name, file.mode});
        // One round may bring no id, hence the loop. It ends with at most 63 contents waiting,
        // which leaves room for the next.
        while (m_waiting.size() >= k_blobs_in_flight) {
            take_ids();
        }
    }

    // The order matters: each outstanding id still adds an index entry, so the queue is emptied
    // before the hasher ends and the tree is written. If no entry was added, no writer exists and
    // the formatted tree's own id is the answer.
    std::string finish()
    {
        while (!m_waiting.empty()) {
            take_ids();
        }
        if (m_hasher) {
            m_hasher->finish();
        }
        return m_writer ? m_writer->finish() : m_formatted_tree;
    }

private:
    // The first entry sets up an index from the formatted tree, so files that never come here keep
    // their formatted entries.
    void add(std::string_view mode, std::string_view blob, std::string_view name)
    {
        if (!m_writer) {
            m_scope.emplace(m_formatted_tree);
            m_writer.emplace(*m_scope, "--index-info");
        }
        // The form `git update-index --index-info` reads: mode, space, blob id, tab, name. The 2
        // in the reservation covers the space and the tab.
        std::string record;
        record.reserve(mode.size() + blob.size() + name.size() + 2);
        record.append(mode).append(" ").append(blob).append("\t").append(name);
        // An update process that has gone is reported by `finish`.
        m_writer->add(record);
    }

    // Waits for one round of activity, then takes the results that are ready, be it none or
    // several. Results carry no name here: they are matched by order, so the front of `m_waiting`
    // belongs to the next result.
    void take_ids()
    {
        trees::PollRound round;
        m_hasher->add_to(round);
        round.wait();
        m_hasher->handle(round);
        while (std::optional<trees::BlobHasher::Result> result = m_hasher->take_result()) {
            add(m_waiting.front().mode, result->blob, m_waiting.front().name);
            m_waiting.pop_front();
        }
    }

    // A reference, so the string given to the constructor must outlive the writer; a temporary
    // would leave it dangling.
    const std::string& m_formatted_tree;
    std::optional<trees::TemporaryIndexScope> m_scope;
    std::optional<trees::TreeWriter> m_writer;
    std::optional<trees::BlobHasher> m_hasher;
    struct Waiting {
        std::string name;
        std::string mode;
    };
    std::deque<Waiting> m_waiting;  // the contents handed to Git, in order
    std::size_t m_next_position = 0;
};

// `reported_any` is shared across the run's files, so the heading appears once, before the first
// of them.
void report_file(const trees::FileEdits& file, const Confinement& confinement, bool& reported_any)
{
    if (!reported_any) {
        commands::write_verbose_line("Edits outside the changed lines left out:");
        reported_any = true;
    }
    std::string counts = std::to_string(confinement.left_out.size()) + " of " +
                         std::to_string(confinement.edit_count) + " edits left out";
    // `left_out` was emptied in this case, so the line reads, for example, "0 of 5 edits left out:
    // an edit outside...".
    if (confinement.code_outside) {
        counts += ": an edit outside the changed lines changes more than blanks, so all are kept";
    }
    commands::write_verbose_line("    " + commands::display_name(file.name) + ": " + counts);
}

}  // namespace

std::optional<std::string> confine_formatting(const discovery::ChangedLines& changed_lines,
                                              const trees::FormattedTrees& trees, int verbosity)
{
    bool any_kept = false;
    bool reported_any = false;
    ConfinedTreeWriter writer(trees.new_tree);
    trees::for_each_file_edits_with_content(
        trees.old_tree, trees.new_tree, [&](const trees::FileEdits& file, std::string_view formatted) {
            std::optional<std::size_t> position = changed_lines.position_of(file.name);
            // The formatter was given the changed files alone, so an edited file missing from them
            // means the two inputs do not belong together, and the run ends.
            if (!position) {
                commands::die("the formatting changed " + commands::display_name(file.name) +
                              ", which has no changed lines");
            }
            Confinement confinement = confine_edits(changed_lines[*position].ranges, file.edits);
            if (verbosity >= 1 && confinement.edit_count > 0) {
                report_file(file, confinement, reported_any);
            }
            // This also holds for a file with no counted edits, whose `left_out` is empty; such a
            // file counts as kept and its formatted entry stays.
            if (confinement.keeps_all()) {
                any_kept = true;
            } else if (confinement.leaves_all_out()) {
                writer.add_blob(file, file.old_blob);
            } else {
                any_kept = true;
                // With three edits of which one is left out, the new content is the formatted one
                // with that single edit reversed.
                writer.add_content(file, undo_edits(formatted, confinement.left_out, file.name));
            }
        });
    // Runs even when nothing was kept, so that the children are finished and the tree's id can be
    // reported before the early return.
    std::string tree = writer.finish();
    if (verbosity >= 1) {
        commands::write_verbose_line("confined tree: " + tree);
    }
    if (!any_kept) {
        if (verbosity >= 0) {
            commands::write_line("varn-format did not modify any files");
        }
        return std::nullopt;
    }
    return tree;
}

}  // namespace gvf::outcome
