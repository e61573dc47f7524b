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

void pass_on_error_text(const commands::CapturedRun& result)
{
    std::string_view text = commands::trim_trailing_whitespace(result.output.err);
    if (!text.empty()) {
        commands::write_error_line(text);
    }
}

std::optional<std::string> current_orig_head()
{
    commands::CapturedRun query =
        commands::capture(commands::git_command({"rev-parse", "--quiet", "--verify", "ORIG_HEAD"}));
    if (query.status != 0) {
        return std::nullopt;
    }
    return std::string(commands::trim(query.output.out));
}

std::string short_id(const std::string& id)
{
    commands::CapturedRun query = commands::capture(commands::git_command({"rev-parse", "--short", id}));
    return query.status == 0 ? std::string(commands::trim(query.output.out)) : id;
}

// After a failed two-tree update: HEAD and ORIG_HEAD as they were.
void put_back(const std::string& old_tip, const std::string& new_tip, const std::string& reflog_message,
              const std::optional<std::string>& orig_head)
{
    commands::CapturedRun head = commands::capture(
        commands::git_command({"update-ref", "-m", reflog_message + " (put back)", "HEAD", old_tip, new_tip}));
    if (head.status != 0) {
        pass_on_error_text(head);
        commands::die("cannot put HEAD back at " + old_tip + "; it is at " + new_tip,
                      "bring it back with: git reset --keep " + old_tip);
    }
    commands::run(orig_head ? commands::git_command({"update-ref", "ORIG_HEAD", *orig_head})
                            : commands::git_command({"update-ref", "-d", "ORIG_HEAD"}));
}

}  // namespace

void move_branch(const std::string& old_tip, const std::string& new_tip, const std::string& reflog_message)
{
    commands::HeldInterrupts held;
    commands::CapturedRun moved =
        commands::capture(commands::git_command({"update-ref", "-m", reflog_message, "HEAD", new_tip, old_tip}));
    if (moved.status != 0) {
        pass_on_error_text(moved);
        commands::die("HEAD moved away from " + short_id(old_tip) +
                          " while the commits were formatted; nothing is changed",
                      "the formatted commits are left unreferenced; run the command again");
    }
    std::optional<std::string> orig_head = current_orig_head();
    commands::run(commands::git_command({"update-ref", "ORIG_HEAD", old_tip}));
    // Its status only says that some file differs from its entry; the two-tree update then
    // refuses, and says which.
    commands::capture(commands::git_command({"update-index", "-q", "--ignore-submodules", "--refresh"}));
    commands::CapturedRun checkout = commands::capture(commands::git_command({"read-tree", "-m", "-u", old_tip, new_tip}));
    if (checkout.status != 0) {
        pass_on_error_text(checkout);
        put_back(old_tip, new_tip, reflog_message, orig_head);
        commands::die("cannot bring the index and the working tree to the formatted commits; HEAD is back at " +
                      short_id(old_tip));
    }
}

}  // namespace gvf::outcome
