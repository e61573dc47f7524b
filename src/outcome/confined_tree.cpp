#include "outcome/confined_tree.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/output.hpp"
#include "outcome/checkout_content.hpp"
#include "outcome/confinement.hpp"
#include "trees/blob_hasher.hpp"
#include "trees/formatter_edits.hpp"
#include "trees/tree_writer.hpp"

#include <deque>

namespace gvf::outcome {

namespace {

// Contents handed to Git and not yet answered with their ids: enough to keep Git busy, few
// enough that neither pipe between the tool and Git can fill.
constexpr std::size_t k_blobs_in_flight = 64;

// The records of the files whose confined content differs from the formatted one, fed to the
// writer of the third tree; new contents are stored a few at a time as they come.
class ConfinedRecords {
public:
    explicit ConfinedRecords(trees::TreeWriter& writer) : m_writer(writer) {}

    void add_blob(const trees::FileEdits& file, const std::string& blob) { add(file.mode, blob, file.name); }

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
        m_hasher->submit(position, file.mode);
        m_names.push_back(file.name);
        while (m_names.size() >= k_blobs_in_flight) {
            take_results();
        }
    }

    // Waits for every content handed to Git.
    void finish()
    {
        while (!m_names.empty()) {
            take_results();
        }
        if (m_hasher) {
            m_hasher->finish();
        }
    }

private:
    void add(std::string_view mode, std::string_view blob, std::string_view name)
    {
        std::string record;
        record.reserve(mode.size() + blob.size() + name.size() + 2);
        record.append(mode).append(" ").append(blob).append("\t").append(name);
        // An update process that has gone is reported by the writer when the tree is asked for.
        m_writer.add(record);
    }

    void take_results()
    {
        trees::PollRound round;
        m_hasher->add_to(round);
        round.wait();
        m_hasher->handle(round);
        while (std::optional<trees::BlobHasher::Result> result = m_hasher->take_result()) {
            add(result->mode_text, result->blob, m_names.front());
            m_names.pop_front();
        }
    }

    trees::TreeWriter& m_writer;
    std::optional<trees::BlobHasher> m_hasher;
    std::deque<std::string> m_names;  // of the contents handed to Git, in order
    std::size_t m_next_position = 0;
};

void report_file(const trees::FileEdits& file, const Confinement& confinement, bool& reported_any)
{
    if (!reported_any) {
        commands::write_verbose_line("Edits outside the changed lines left out:");
        reported_any = true;
    }
    std::string counts = std::to_string(confinement.left_out.size()) + " of " +
                         std::to_string(confinement.edit_count) + " edits left out";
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
    std::string tree = trees::update_tree(trees.new_tree, "--index-info", [&](trees::TreeWriter& writer) {
        ConfinedRecords records(writer);
        CheckoutContent formatted;
        trees::for_each_file_edits(trees.old_tree, trees.new_tree, [&](const trees::FileEdits& file) {
            std::optional<std::size_t> position = changed_lines.position_of(file.name);
            if (!position) {
                commands::die("the formatting changed " + commands::display_name(file.name) +
                              ", which has no changed lines");
            }
            Confinement confinement = confine_edits(changed_lines[*position].ranges, file.edits);
            if (verbosity >= 1 && confinement.edit_count > 0) {
                report_file(file, confinement, reported_any);
            }
            if (confinement.keeps_all()) {
                any_kept = true;
            } else if (confinement.leaves_all_out()) {
                records.add_blob(file, file.old_blob);
            } else {
                any_kept = true;
                std::string content;
                formatted.read(file.new_blob, file.name, false, [&](std::string_view piece) { content += piece; });
                records.add_content(file, undo_edits(content, confinement.left_out, file.name));
            }
        });
        records.finish();
    });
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
