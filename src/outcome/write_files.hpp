#pragma once
// Writing a plan's new contents into the working tree, all or nothing, with a way back.
//
// `write_files` writes every file's new content beside it (`PendingWrites`): the formatted blob
// in its checkout form (for a converted file whose working copy was formatted, as
// converted_content.hpp says), or, for a merged file, the three-way merge of the formatting into the
// working copy (merge_formatting.hpp); a merge that conflicts stops the run with nothing
// written. Then, with interrupts held back, the last look: each working copy must still hold
// what the plan expects of it (`Plan::expected`), hashed and stored by Git, and still be the file
// whose properties its new content was given. Before any file is replaced the way back is made
// (way_back.hpp), what each working copy held and what takes its place, and recorded in
// `refs/varn-format/last`. Every target is then replaced (a stop that puts every file back takes
// the record back too), and the report of the files (report_changed_files) is out, and flushed,
// before an interrupt that came meanwhile is let in.

#include "outcome/changed_files.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gvf::outcome {

// How one file gets its new content.
struct FilePlan {
    // The working copy must still hold the unformatted blob (what was formatted) right before it
    // is replaced; else what the plan saw of it.
    bool formatted_here = false;
    bool merged = false;     // the formatting is merged into the working copy
    bool converted = false;  // a checkout converts the content (line endings, filters)
    // A filter driver converts it: what the object database gets of it is its clean form alone,
    // never the bytes as they stand in the working tree (a decrypted file, say).
    bool filtered = false;
};

// Every changed file and how it gets its new content, decided once every working copy has been
// looked at.
struct Plan {
    ChangedFiles files;
    std::vector<FilePlan> plans;  // by position
    // What the plan saw of the working copies that must stay as seen, where that is not the
    // unformatted blob (nothing: missing).
    std::unordered_map<std::size_t, std::optional<std::string>> seen_otherwise;
    // The ids are of the bytes as they stand, not of their clean form, and the new contents are
    // written as their blobs are: putting back what a run replaced. A filtered file's ids are of
    // its clean form all the same, and its new content is written in its checkout form.
    bool raw = false;

    // What the working copy of a file must still hold right before it is replaced.
    std::optional<std::string_view> expected(std::size_t i) const;
};

struct WriteOptions {
    bool keep_working_bits = false;  // else the executable bits follow the entries
    bool in_place_if_linked = false;  // a file of several hard links is written in place
    bool show_report = true;
    std::string_view record_message = "git varn-format";  // the way back's reflog entry
};

// Writes the plan's files as said above. Stops (status 2) on a conflict, a change since the
// plan, or a file that cannot be replaced, with every file as it was.
void write_files(const Plan& plan, const WriteOptions& options);

// "changed files:" and one line a file, in the plan's order, when `shown`; then, when there is
// a way back, how to take it. Flushed.
void report_changed_files(const ChangedFiles& files, bool shown, bool undo_line);

// Writes the errors of files whose formatting conflicts with their unstaged changes, with what
// to do, and stops the run.
[[noreturn]] void refuse_conflicts(const std::vector<std::string>& conflicting);

}  // namespace gvf::outcome
