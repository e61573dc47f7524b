#pragma once
// Carrying the formatting into a working copy that changed after the content was read.
//
// A three-way merge, `git merge-file -p`: the content that was formatted is the base, the working
// copy one side and the formatted content the other, all in their working-tree form (as a
// checkout writes them). A clean merge keeps every unstaged edit and applies every formatting
// change that does not touch one; the merged content streams to the caller and is never held
// whole. The base and the formatted content go through private temporary files, removed when
// the merger goes and by the interrupt handler.

#include "outcome/changed_files.hpp"
#include "outcome/checkout_content.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace gvf::outcome {

class FormattingMerger {
public:
    explicit FormattingMerger(CheckoutContent& content);
    ~FormattingMerger();
    FormattingMerger(const FormattingMerger&) = delete;
    FormattingMerger& operator=(const FormattingMerger&) = delete;

    // Merges the formatting of `file` (`old_blob` formatted into `new_blob`; `converted`: a
    // checkout converts the path's content) into its working copy and hands the result to
    // `write`; false when the merge conflicts (what was handed on is then of no use).
    bool merge(const ChangedFile& file, bool converted, const std::function<void(std::string_view)>& write);

private:
    void write_checkout_form(std::string_view blob, std::string_view name, bool converted, const std::string& path);

    CheckoutContent& m_content;
    std::string m_directory;
    std::string m_base;
    std::string m_formatted;
};

}  // namespace gvf::outcome
