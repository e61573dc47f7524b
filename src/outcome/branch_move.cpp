#include "outcome/branch_move.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/run.hpp"
#include "commands/signals.hpp"
#include "commands/text.hpp"

#include <optional>

namespace gvf::outcome {

namespace {

// Interrupts are held for the whole step, and nothing may end its Git commands either: a
// two-tree update cut short would leave HEAD moved and the files half written. So each of them
// leads a process group of its own, out of reach of the terminal's keys, and is left to finish
// even when the tool is killed outright.
commands::CapturedRun capture_held(std::initializer_list<std::string_view> words)
{
    commands::RunOptions never_cut_short;
    never_cut_short.own_group = true;
    never_cut_short.left_to_finish = true;
    return commands::capture(commands::git_command(words), never_cut_short);
}

void run_held(std::initializer_list<std::string_view> words)
{
    commands::Command command = commands::git_command(words);
    commands::checked_output(command, capture_held(words));
}

void pass_on_error_text(const commands::CapturedRun& result)
{
    std::string_view text = commands::trim_trailing_whitespace(result.output.err);
    if (!text.empty()) {
        commands::write_error_line(text);
    }
}

std::optional<std::string> current_orig_head()
{
    commands::CapturedRun query = capture_held({"rev-parse", "--quiet", "--verify", "ORIG_HEAD"});
    if (query.status != 0) {
        return std::nullopt;
    }
    return std::string(commands::trim(query.output.out));
}

std::string short_id(const std::string& id)
{
    commands::CapturedRun query = capture_held({"rev-parse", "--short", id});
    return query.status == 0 ? std::string(commands::trim(query.output.out)) : id;
}

// After a failed two-tree update: HEAD and ORIG_HEAD as they were.
void put_back(const std::string& old_tip, const std::string& new_tip, const std::string& reflog_message,
              const std::optional<std::string>& orig_head)
{
    commands::CapturedRun head =
        capture_held({"update-ref", "-m", reflog_message + " (put back)", "HEAD", old_tip, new_tip});
    if (head.status != 0) {
        pass_on_error_text(head);
        commands::die("cannot put HEAD back at " + old_tip + "; it is at " + new_tip,
                      "bring it back with: git reset --keep " + old_tip);
    }
    if (orig_head) {
        run_held({"update-ref", "ORIG_HEAD", *orig_head});
    } else {
        run_held({"update-ref", "-d", "ORIG_HEAD"});
    }
}

}  // namespace

void move_branch(const std::string& old_tip, const std::string& new_tip, const std::string& reflog_message)
{
    commands::HeldInterrupts held;
    commands::CapturedRun moved = capture_held({"update-ref", "-m", reflog_message, "HEAD", new_tip, old_tip});
    if (moved.status != 0) {
        pass_on_error_text(moved);
        commands::die("HEAD moved away from " + short_id(old_tip) +
                          " while the commits were formatted; nothing is changed",
                      "the formatted commits are left unreferenced; run the command again");
    }
    std::optional<std::string> orig_head = current_orig_head();
    run_held({"update-ref", "ORIG_HEAD", old_tip});
    // Its status only says that some file differs from its entry; the two-tree update then
    // refuses, and says which.
    capture_held({"update-index", "-q", "--ignore-submodules", "--refresh"});
    commands::CapturedRun checkout = capture_held({"read-tree", "-m", "-u", old_tip, new_tip});
    if (checkout.status != 0) {
        pass_on_error_text(checkout);
        put_back(old_tip, new_tip, reflog_message, orig_head);
        commands::die("cannot bring the index and the working tree to the formatted commits; HEAD is back at " +
                      short_id(old_tip));
    }
}

}  // namespace gvf::outcome
