#include "outcome/write_files.hpp"

#include "commands/fatal.hpp"
#include "commands/output.hpp"
#include "commands/signals.hpp"
#include "outcome/checkout_content.hpp"
#include "outcome/converted_content.hpp"
#include "outcome/merge_formatting.hpp"
#include "outcome/pending_writes.hpp"
#include "outcome/stored_content.hpp"
#include "outcome/way_back.hpp"
#include "outcome/working_files.hpp"
#include "trees/working_copies.hpp"

namespace gvf::outcome {

namespace {

NameAt name_at(const ChangedFiles& files)
{
    return [&files](std::size_t i) { return files[i].name; };
}

// The last look: each working copy must still hold what the run expects of it, and still be the
// file whose properties its new content was given. Its identity is taken right before it is
// hashed, for the look right before its own rename, and its content is stored, for the way back.
void check_unchanged(const Plan& plan, PendingWrites& writes)
{
    auto changed = [&](std::size_t i) {
        commands::die(trees::changed_while_formatting(plan.files[i].name));
    };
    hash_working_files_in_forms(
        plan.files.size(), name_at(plan.files), [&](std::size_t i) { return plan.plans[i].filtered; },
        [&](std::size_t i, std::optional<std::string_view> now) {
            // A working copy that is missing must still be missing (only `--force` writes it then).
            if (now != plan.expected(i)) {
                changed(i);
            }
        },
        [&](std::size_t i, std::uint64_t identity) {
            if (!writes.look_again(i, identity)) {
                changed(i);
            }
        },
        HashOptions{true, plan.raw});
}

// The blobs of the converted working copies as their bytes stand, which the last look hashed in
// their clean form, so that putting one back gives exactly the old file; every other one is the
// id the last look checked. A filtered file keeps its clean form: its bytes may be a secret the
// filter keeps out of the repository, and a checkout of its clean form gives it back.
std::unordered_map<std::size_t, std::string> store_converted_copies(const Plan& plan)
{
    std::vector<std::size_t> converted;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        if (!plan.raw && plan.plans[i].converted && !plan.plans[i].filtered && plan.expected(i)) {
            converted.push_back(i);
        }
    }
    std::unordered_map<std::size_t, std::string> stored;
    hash_working_files(
        converted.size(), [&](std::size_t k) { return plan.files[converted[k]].name; },
        [&](std::size_t k, std::optional<std::string_view> id) {
            if (id) {
                stored.emplace(converted[k], *id);
            }
        },
        {}, HashOptions{true, true});
    return stored;
}

}  // namespace

std::optional<std::string_view> Plan::expected(std::size_t i) const
{
    if (!plans[i].formatted_here) {
        if (auto seen = seen_otherwise.find(i); seen != seen_otherwise.end()) {
            return seen->second;
        }
    }
    return files[i].old_blob;
}

[[noreturn]] void refuse_conflicts(const std::vector<std::string>& conflicting)
{
    for (const std::string& name : conflicting) {
        commands::write_error_line("error: the formatting of " + commands::display_name(name) +
                                   " conflicts with its unstaged changes");
    }
    commands::write_hint("stage or stash the unstaged changes of the files named, then run again;");
    commands::write_hint("or run with -f to write the formatting over them, which discards those changes");
    commands::fatal_stop(2);
}

void report_changed_files(const ChangedFiles& files, bool shown, bool undo_line)
{
    if (shown) {
        commands::write_line("changed files:");
        for (std::size_t i = 0; i < files.size(); ++i) {
            commands::write_line("    " + commands::display_name(files[i].name));
        }
        if (undo_line) {
            commands::write_line("to undo: git varn-format --undo");
        }
    }
    commands::flush_output();
}

void write_files(const Plan& plan, const WriteOptions& options)
{
    PendingWrites writes([&](std::size_t i) -> std::string_view { return plan.files[i].name; });
    writes.reserve(plan.files.size());
    CheckoutContent content;
    std::optional<FormattingMerger> merger;
    std::vector<std::string> conflicting;
    // The blobs of new contents that are not their formatted blob as it stands.
    std::unordered_map<std::size_t, std::string> written;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const ChangedFile file = plan.files[i];
        const FilePlan& how_made = plan.plans[i];
        PendingWrites::NewFile how;
        how.mode = {file.new_mode == "100755", options.keep_working_bits};
        how.in_place_if_linked = options.in_place_if_linked;
        // Written in its checkout form (a raw plan puts back the bytes as they stood, except a
        // filtered file's, which it has in their clean form).
        bool convert = how_made.converted && (!plan.raw || how_made.filtered);
        std::optional<StoredContent> stored;
        if (how_made.merged || convert) {
            // Stored as it is written: a filtered file through its clean conversion, as Git
            // itself would store it.
            stored.emplace(how_made.filtered ? std::optional<std::string_view>(file.name) : std::nullopt);
        }
        writes.add(i, how, [&](const PendingWrites::Writer& write_piece) {
            auto write = [&](std::string_view piece) {
                write_piece(piece);
                if (stored) {
                    stored->write(piece);
                }
            };
            if (!how_made.merged) {
                if (convert && !plan.raw && plan.expected(i) == std::optional<std::string_view>(file.old_blob)) {
                    write_converted(file, content, write);
                } else {
                    content.read(file.new_blob, file.name, convert, write);
                }
                return;
            }
            if (!plan.expected(i)) {
                conflicting.emplace_back(file.name);
                return;
            }
            if (!merger) {
                merger.emplace(content);
            }
            if (!merger->merge(file, how_made.converted, write)) {
                conflicting.emplace_back(file.name);
            }
        });
        if (stored) {
            written.emplace(i, stored->finish());
        }
    }
    if (!conflicting.empty()) {
        refuse_conflicts(conflicting);
    }
    // From the last look to the last rename no interrupt may leave some files replaced and
    // others not.
    commands::HeldInterrupts held;
    check_unchanged(plan, writes);
    std::unordered_map<std::size_t, std::string> converted_copies = store_converted_copies(plan);
    WayBack way_back = make_way_back(plan.files.size(), [&](std::size_t i) -> std::optional<WayBackEntry> {
        std::optional<std::string_view> before = plan.expected(i);
        if (auto raw = converted_copies.find(i); raw != converted_copies.end()) {
            before = raw->second;
        }
        if (!before) {
            return std::nullopt;  // there was no working copy to put back
        }
        auto made = written.find(i);
        const ChangedFile file = plan.files[i];
        return WayBackEntry{file.name, file.new_mode, *before, made != written.end() ? made->second : file.new_blob};
    });
    // In the ref before the first file is replaced, so that even a run killed among the renames
    // can be undone; taken back with the files when the run stops.
    WayBackRecord record(std::move(way_back), options.record_message, [&] { return writes.put_everything_back(); });
    writes.replace_all(record.recorded());
    record.keep();
    // Said before a signal held back meanwhile ends the run: the files are replaced.
    report_changed_files(plan.files, options.show_report, record.recorded());
}

}  // namespace gvf::outcome
