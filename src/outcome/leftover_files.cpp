#include "outcome/leftover_files.hpp"

#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "outcome/temporary_names.hpp"
#include "trees/working_copies.hpp"

#include <algorithm>
#include <optional>
#include <unistd.h>

namespace gvf::outcome {

namespace {

using Ids = std::vector<std::optional<std::string>>;

// Whether an object holds each id, asked of one `git cat-file --batch-check`.
std::vector<bool> objects_exist(const Ids& ids)
{
    std::string asked;
    for (const std::optional<std::string>& id : ids) {
        // A file gone meanwhile has no id; an empty line gets a line of its own back.
        asked += id.value_or("");
        asked += '\n';
    }
    commands::RunOptions options;
    options.input = asked;
    std::string answer = commands::run(commands::git_command({"cat-file", "--batch-check=%(objectname)"}), options);
    std::vector<bool> exist(ids.size(), false);
    std::string_view rest = answer;
    for (std::size_t i = 0; i < ids.size() && !rest.empty(); ++i) {
        std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        exist[i] = ids[i] && line == *ids[i];
    }
    return exist;
}

// The id of each file's bytes as they stand.
Ids raw_ids(const std::vector<std::string>& names)
{
    Ids ids(names.size());
    trees::hash_working_copies(
        names.size(), [&](std::size_t i) { return std::string_view(names[i]); }, trees::HashOptions{false, true},
        [&](std::size_t i, std::optional<std::string_view> id) {
            if (id) {
                ids[i] = std::string(*id);
            }
        });
    return ids;
}

// The id Git stores for the file's content at its target, where the name keeps the target.
std::optional<std::string> clean_id(const std::string& name)
{
    std::optional<std::string> target = target_of_temporary(name);
    if (!target) {
        return std::nullopt;
    }
    commands::CapturedRun hashed =
        commands::capture(commands::git_command({"hash-object", "--path=" + *target, "--", name}));
    if (hashed.status != 0) {
        return std::nullopt;
    }
    return std::string(commands::trim_line_ends(hashed.output.out));
}

}  // namespace

void remove_files_held_elsewhere(const std::vector<std::string>& names)
{
    if (names.empty()) {
        return;
    }
    std::vector<bool> held = objects_exist(raw_ids(names));
    // A filtered file is held in its clean form only.
    std::vector<std::size_t> unheld;
    Ids clean;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!held[i]) {
            unheld.push_back(i);
            clean.push_back(clean_id(names[i]));
        }
    }
    if (!unheld.empty()) {
        std::vector<bool> held_clean = objects_exist(clean);
        for (std::size_t k = 0; k < unheld.size(); ++k) {
            held[unheld[k]] = held_clean[k];
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (held[i]) {
            unlink(names[i].c_str());
        } else {
            commands::write_error_line("warning: kept " + commands::display_name(names[i]) +
                                       ", which a killed run left: no object holds its content");
        }
    }
}

}  // namespace gvf::outcome
