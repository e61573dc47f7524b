#include "trees/formatting_run.hpp"

#include "commands/fatal.hpp"
#include "commands/output.hpp"
#include "trees/formatting_queue.hpp"
#include "trees/tree_maker.hpp"
#include "trees/working_copy_check.hpp"

namespace gvf::trees {

namespace {

// The formatted blob of every candidate, by position: the ids as bytes (half the size of their
// digits) side by side in one string, a few megabytes for a hundred thousand files.
class FormattedBlobs {
public:
    explicit FormattedBlobs(const discovery::ChangedLines& changed_lines)
        : m_digits(changed_lines.empty() ? 0 : changed_lines[0].id.size()),
          m_bytes(changed_lines.size() * (m_digits / 2), '\0')
    {
    }

    void set(std::size_t position, std::string_view id)
    {
        if (id.size() != m_digits || id.size() % 2 != 0) {
            commands::die("unexpected object id \"" + std::string(id) + "\" from Git");
        }
        for (std::size_t i = 0; i < id.size(); i += 2) {
            int high = digit_value(id[i]);
            int low = digit_value(id[i + 1]);
            if (high < 0 || low < 0) {
                commands::die("unexpected object id \"" + std::string(id) + "\" from Git");
            }
            m_bytes[position * (m_digits / 2) + i / 2] = static_cast<char>(high * 16 + low);
        }
    }

    // The id in digits, valid until the next call.
    std::string_view at(std::size_t position) const
    {
        static constexpr char k_digits[] = "0123456789abcdef";
        m_text.resize(m_digits);
        for (std::size_t i = 0; i < m_digits / 2; ++i) {
            auto byte = static_cast<unsigned char>(m_bytes[position * (m_digits / 2) + i]);
            m_text[2 * i] = k_digits[byte >> 4U];
            m_text[2 * i + 1] = k_digits[byte & 15U];
        }
        return m_text;
    }

private:
    // Git writes ids in lower-case digits.
    static int digit_value(char c)
    {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    }

    std::size_t m_digits;
    std::string m_bytes;
    mutable std::string m_text;
};

// Formats every candidate; returns whether any output differs from its content. The maker of
// the trees starts with the first output that needs storing, so that its start overlaps the
// formatting.
bool format_files(const discovery::ChangedLines& changed_lines, const FormattingRequest& request,
                  FormattedBlobs& blobs, std::optional<TreeMaker>& maker)
{
    bool changed = false;
    Progress progress("Formatting files", changed_lines.size(), request.verbosity);
    {
        FormattingQueue queue(changed_lines, request.formatter, request.jobs, progress, [&] { maker.emplace(); });
        while (std::optional<FormattingQueue::Formatted> formatted = queue.next()) {
            blobs.set(formatted->position, formatted->blob);
            changed = changed || !formatted->unchanged;
        }
    }
    progress.finish();
    return changed;
}

}  // namespace

std::optional<FormattedTrees> build_formatted_trees(discovery::ChangedLines& changed_lines,
                                                    const FormattingRequest& request)
{
    FormattedTrees trees;
    bool commit_side = request.comparison.side == discovery::Side::commit;
    if (request.comparison.side == discovery::Side::working_tree) {
        trees.hidden_edits = check_working_copies(changed_lines, request.verbosity).hidden_edits;
        if (changed_lines.empty()) {
            if (request.verbosity >= 0) {
                commands::write_line("no modified files to format");
            }
            return std::nullopt;
        }
    }
    FormattedBlobs blobs(changed_lines);
    std::optional<TreeMaker> maker;
    bool changed = format_files(changed_lines, request, blobs, maker);
    // A commit's tree and a tree of some of its files never compare equal: the diff shows what
    // there is.
    if (!changed && !commit_side && request.verbosity < 1) {
        if (request.verbosity >= 0) {
            commands::write_line("varn-format did not modify any files");
        }
        return std::nullopt;
    }

    if (!maker) {
        maker.emplace();
    }
    auto entry = [&](std::size_t position, std::string_view id) {
        discovery::FileRanges file = changed_lines[position];
        return TreeEntry{file.mode, id, file.file};
    };
    trees.old_tree = commit_side ? request.comparison.commit
                                 : maker->make(changed_lines.size(), [&](std::size_t i) { return entry(i, changed_lines[i].id); });
    trees.new_tree = maker->make(changed_lines.size(), [&](std::size_t i) { return entry(i, blobs.at(i)); });
    maker->finish();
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
