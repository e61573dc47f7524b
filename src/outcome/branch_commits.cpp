/*
 * Lists the commits of a range and the paths each one changed, by parsing the output of three Git
 * commands. `list_branch_commits` runs the range through `list_range`, `refuse_merges` and
 * `read_commit_objects` in that order, then joins the listing and the parsed objects by position.
 * `list_changed_paths` takes that result and feeds its ids to a single process, whose answers come
 * back in the same order. Output that does not parse as a commit listing or a commit object stops
 * the run.
 */
#include "outcome/branch_commits.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"

namespace gvf::outcome {

namespace {

std::string printable(std::string_view text)
{
    std::string shown(text);
    for (char& c : shown) {
        // Without the cast, bytes from 0x80 up would be negative where `char` is signed, and every
        // UTF-8 letter beyond ASCII would turn into question marks.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return shown;
}

// The range's commits with their short ids, parents and subjects, oldest first.
struct Listed {
    std::string id;
    std::string short_id;
    // Views into the `listing` string that `list_range` fills for its caller, which must keep that
    // string alive and unchanged while these are used.
    std::vector<std::string_view> parents;
    std::string subject;
};

std::vector<Listed> list_range(const std::string& base, const std::string& head, std::string& listing)
{
    // Each commit gives two lines: "commit ID", then the format's, whose subject never holds a
    // line end.
    listing = commands::run(commands::git_command(
        {"rev-list", "--topo-order", "--reverse", "--format=%h%x00%P%x00%s", "^" + base, head, "--"}));
    std::vector<std::string_view> lines = commands::split_text(listing, '\n');
    std::vector<Listed> listed;
    // Steps over pairs of lines; a last piece without a partner is left out.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        std::vector<std::string_view> fields = commands::split_text(lines[i + 1], '\0');
        if (lines[i].substr(0, 7) != "commit " || fields.size() != 3) {
            commands::die("cannot read the commits of the branch from `git rev-list`");
        }
        Listed commit{std::string(lines[i].substr(7)), std::string(fields[0]), {}, printable(fields[2])};
        for (std::string_view parent : commands::split_text(fields[1], ' ')) {
            // A commit without parents has an empty field here, which must give an empty list and
            // not one empty parent, since `refuse_merges` tells the cases apart by the count.
            if (!parent.empty()) {
                commit.parents.push_back(parent);
            }
        }
        listed.push_back(std::move(commit));
    }
    return listed;
}

// Collects every merge before stopping, so that one message names them all. Once this returns,
// each listed commit has exactly one parent.
void refuse_merges(const std::vector<Listed>& listed)
{
    std::vector<std::string> merges;
    for (const Listed& commit : listed) {
        if (commit.parents.size() > 1) {
            merges.push_back(commit.short_id);
        }
    }
    if (!merges.empty()) {
        commands::die("cannot format a range with merge commits: " + commands::join(merges, ", "));
    }
    for (const Listed& commit : listed) {
        if (commit.parents.empty()) {
            commands::die("the parent of " + commit.short_id + " is not in this repository");
        }
    }
}

// The objects `git cat-file --batch` prints for `ids`: "ID TYPE SIZE\n", the content, "\n".
std::vector<CommitObject> read_commit_objects(const std::vector<Listed>& listed)
{
    std::string input;
    for (const Listed& commit : listed) {
        input += commit.id + "\n";
    }
    commands::RunOptions options;
    options.input = input;
    commands::Command command = commands::git_command({"cat-file", "--batch"});
    // Not through `run`, which would take the last message's line ends.
    commands::CapturedRun batch = commands::capture(command, options);
    if (batch.status != 0) {
        commands::checked_output(command, batch);
    }
    const std::string& output = batch.output.out;
    std::vector<CommitObject> objects;
    std::size_t position = 0;
    // Answers come in the order of the ids sent, so walking `listed` alongside the output pairs
    // each object with its commit.
    for (const Listed& commit : listed) {
        std::size_t line_end = output.find('\n', position);
        std::vector<std::string_view> header =
            commands::split_text(std::string_view(output).substr(position, line_end - position), ' ');
        std::optional<std::uint64_t> size =
            header.size() == 3 && header[1] == "commit" ? commands::parse_unsigned(header[2], 10) : std::nullopt;
        // The missing line end is tested first because the subtraction means nothing without one.
        // The last test keeps a cut-off answer from being parsed as a shorter commit.
        if (line_end == std::string::npos || !size || output.size() - line_end - 1 < *size) {
            commands::die("cannot read commit " + commit.short_id + " from " + commands::describe_command(command));
        }
        std::optional<CommitObject> object = parse_commit_object(std::string_view(output).substr(line_end + 1, *size));
        if (!object) {
            commands::die("commit " + commit.short_id + " has no tree, author or committer");
        }
        objects.push_back(std::move(*object));
        // Skips the header's line end, the content and the line end after it: with `line_end` at
        // 60 and a size of 200, the content is 61 to 260 and the next header starts at 262.
        position = line_end + 1 + *size + 1;
    }
    return objects;
}

}  // namespace

std::vector<BranchCommit> list_branch_commits(const std::string& base, const std::string& head)
{
    // Declared here, not inside `list_range`, because the parents in `listed` point into it.
    std::string listing;
    std::vector<Listed> listed = list_range(base, head, listing);
    refuse_merges(listed);
    std::vector<CommitObject> objects = read_commit_objects(listed);
    std::vector<BranchCommit> commits;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        commits.push_back(
            BranchCommit{std::move(listed[i].id), std::move(listed[i].short_id), std::move(listed[i].subject),
                         std::move(objects[i])});
    }
    return commits;
}

std::vector<ChangedPaths> list_changed_paths(const std::vector<BranchCommit>& commits,
                                             const std::vector<std::string>& files)
{
    // Same positions as `commits`; a commit that changed nothing keeps empty sets.
    std::vector<ChangedPaths> changed(commits.size());
    if (commits.empty()) {
        return changed;
    }
    std::string input;
    for (const BranchCommit& commit : commits) {
        input += commit.id + "\n";
    }
    commands::Command command =
        commands::git_command({"diff-tree", "--stdin", "--always", "-r", "-z", "--no-renames", "--"});
    command.insert(command.end(), files.begin(), files.end());
    commands::RunOptions options;
    options.input = input;
    options.name_command = false;
    std::string listing = commands::run(command, options);
    // Each commit's id, then a record ":OLDMODE NEWMODE OLDID NEWID STATUS" and a path for each
    // path it changed; `--always` names a commit that changed none of them too.
    std::size_t current = commits.size();
    std::string_view record;
    for (std::string_view word : commands::split_text(listing, '\0')) {
        std::size_t next = current == commits.size() ? 0 : current + 1;
        // Must be tested first: after a record the next word is a path whatever it looks like, so
        // a file named like a commit id or starting with a colon is not misread.
        if (!record.empty()) {
            std::vector<std::string_view> fields = commands::split_text(record, ' ');
            changed[current].paths.emplace(word);
            // With the record ":100644 100755 A1 B2 M", `entries` gets "100755 B2" and
            // `parent_entries` gets "100644 A1", its colon cut off. A deleted path gets only the
            // parent's entry, an added one only its own.
            if (fields.size() == 5 && fields[4] != "D") {
                changed[current].entries.emplace(word, std::string(fields[1]) + " " + std::string(fields[3]));
            }
            if (fields.size() == 5 && fields[4] == "A") {
                changed[current].added.emplace(word);
            } else if (fields.size() == 5) {
                changed[current].parent_entries.emplace(word, std::string(fields[0].substr(1)) + " " +
                                                                  std::string(fields[2]));
            }
            record = {};
        } else if (next < commits.size() && word == commits[next].id) {
            current = next;
        } else if (current < commits.size() && word.starts_with(':')) {
            record = word;
        }
    }
    return changed;
}

std::string describe_commit(const BranchCommit& commit)
{
    return commit.short_id + " " + commit.subject;
}

}  // namespace gvf::outcome
