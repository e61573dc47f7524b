/*
 * Produces the bytes a formatted file should have in the working directory, where line ends and
 * `ident` expansions may differ from the stored blob. `write_converted` first compares the working
 * copy with what Git would check out for the old blob; if they are equal, Git's conversion of the
 * new blob is used. Otherwise `blob_edits` finds what the formatter changed and `carry_edits`
 * applies it to the working copy's own lines. If that fails too, the run ends with a message that
 * depends on whether the file still hashes to the old blob.
 */
#include "outcome/converted_content.hpp"

#include "commands/fatal.hpp"
#include "commands/fd.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "commands/process.hpp"
#include "commands/text.hpp"
#include "outcome/working_files.hpp"
#include "trees/edits_parser.hpp"
#include "trees/record_reader.hpp"
#include "trees/working_copies.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace gvf::outcome {

namespace {

// Both parts are views into the text given to `lines_of`, which must outlive them.
struct Line {
    std::string_view body;
    std::string_view end;  // "\n", "\r\n", or none
};

// "a\r\nb" gives the body "a" with the end "\r\n", then "b" with no end. Only the last line can
// lack an end, and an empty text has no lines.
std::vector<Line> lines_of(std::string_view text)
{
    std::vector<Line> lines;
    while (!text.empty()) {
        std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline == std::string_view::npos ? text.size() : newline + 1);
        text.remove_prefix(line.size());
        std::size_t body = line.size();
        if (body > 0 && line[body - 1] == '\n') {
            --body;
            // A '\r' counts as part of the end just before a '\n'; anywhere else it stays in the
            // body and takes part in comparisons.
            if (body > 0 && line[body - 1] == '\r') {
                --body;
            }
        }
        lines.push_back(Line{line.substr(0, body), line.substr(body)});
    }
    return lines;
}

// A line as Git stores it when all a checkout did to it was line ends and `ident`: its
// "$Id: ... $" expansions put back to "$Id$".
std::string stored_form(std::string_view body)
{
    std::string stored;
    // "x $Id: 12 $ y" becomes "x $Id$ y". The search for the closing dollar starts after the four
    // characters of "$Id:", and without one the rest of the line is copied unchanged.
    for (std::size_t at = 0; at < body.size();) {
        std::size_t id = body.find("$Id:", at);
        std::size_t end = id == std::string_view::npos ? id : body.find('$', id + 4);
        if (end == std::string_view::npos) {
            stored.append(body.substr(at));
            break;
        }
        stored.append(body.substr(at, id - at));
        stored.append("$Id$");
        at = end + 1;
    }
    return stored;
}

std::string read_working_copy(std::string_view name)
{
    commands::Fd file(::open(std::string(name).c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        commands::die("cannot read " + commands::display_name(name) + ": " + std::strerror(errno));
    }
    return commands::read_all(file.get());
}

// `converted` selects the content as a checkout of `name` would write it; without it the stored
// bytes are read.
std::string read_blob(CheckoutContent& content, std::string_view blob, std::string_view name, bool converted)
{
    std::string text;
    content.read(blob, name, converted, [&](std::string_view piece) { text.append(piece); });
    return text;
}

// The line end the working copy has at line `index` (from 0), or the nearest one before it.
std::string_view end_near(const std::vector<Line>& lines, std::size_t index)
{
    // `index` may lie past the last line, so it is clamped. Going backwards steps over a final
    // line without an end: for "a\r\n" and "b", index 1 gives "\r\n".
    for (std::size_t i = std::min(index + 1, lines.size()); i > 0; --i) {
        if (!lines[i - 1].end.empty()) {
            return lines[i - 1].end;
        }
    }
    for (const Line& line : lines) {
        if (!line.end.empty()) {
            return line.end;
        }
    }
    // Reached when the working copy is empty or a single line without an end, so there is no style
    // to follow.
    return "\n";
}

// The formatter's edits: the hunks of one zero-context diff of the two blobs, its options fixed
// as for the trees' (formatter_edits.hpp), read by the same parser under a name of its own.
std::vector<trees::Edit> blob_edits(std::string_view old_blob, std::string_view new_blob)
{
    commands::Command command = commands::git_command(
        {"diff", "-p", "-U0", "--inter-hunk-context=0", "--diff-algorithm=myers", "--indent-heuristic", "--text",
         "--no-color", "--no-ext-diff", "--no-textconv", "--full-index", "--src-prefix=a/", "--dst-prefix=b/"});
    command.emplace_back(old_blob);
    command.emplace_back(new_blob);
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::empty_input();
    spawn.out = commands::StreamSpec::pipe();
    commands::Process diff(command, std::move(spawn));
    std::vector<trees::Edit> edits;
    // Two blobs make a diff of one file, so the assignment loses nothing. Equal blobs give no
    // output, and `edits` stays empty.
    trees::FileEditsParser parser([&](const trees::FileEdits& file, std::string_view) { edits = file.edits; });
    trees::for_each_record(diff.output().get(), '\n', [&](std::string_view line) {
        // Git names two blobs by their ids; the parser wants one name on both sides.
        parser.feed(line.starts_with("diff --git ") ? std::string_view("diff --git a/f b/f") : line);
    });
    diff.output().close();
    // Without `--exit-code`, `git diff` ends with 0 even when it finds differences, so another
    // status is a real failure. It is checked before the parser finishes, so that a diff cut short
    // is reported as the command's failure.
    if (int status = diff.wait(); status != 0) {
        commands::die(commands::command_ended(command, status));
    }
    parser.finish();
    return edits;
}

}  // namespace

// The edits number the lines of `stored`, so they can be used on `working` only if the two match
// line for line. Nothing is returned when they do not, or when an edit does not fit.
std::optional<std::string> carry_edits(std::string_view working, std::string_view stored,
                                       const std::vector<trees::Edit>& edits)
{
    std::vector<Line> lines = lines_of(working);
    std::vector<Line> stored_lines = lines_of(stored);
    if (lines.size() != stored_lines.size()) {
        return std::nullopt;
    }
    // The kind of line end may differ but not its presence: "a\r\n" matches "a\n", while "a" does
    // not. Both bodies are reduced, since the stored one may itself hold an expanded `$Id: ... $`.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].end.empty() != stored_lines[i].end.empty() ||
            stored_form(lines[i].body) != stored_form(stored_lines[i].body)) {
            return std::nullopt;
        }
    }
    std::string carried;
    carried.reserve(working.size());
    std::size_t next = 0;  // the next working-copy line not yet handed on
    auto copy_until = [&](std::size_t end) {
        for (; next < end && next < lines.size(); ++next) {
            carried.append(lines[next].body).append(lines[next].end);
        }
    };
    for (const trees::Edit& edit : edits) {
        std::size_t first = edit.old_count > 0 ? edit.old_start - 1 : edit.old_start;
        // Edits have to come in order, without overlap, and end within the file. An edit starting
        // before `next` would need lines that are already copied or replaced.
        if (first < next || first + edit.old_count > lines.size()) {
            return std::nullopt;
        }
        copy_until(first);
        for (std::size_t j = 0; j < edit.new_lines.size(); ++j) {
            std::string_view line = edit.new_lines[j];
            // A new line without a newline is the file's unterminated last line, and it stays
            // unterminated.
            bool ends = !line.empty() && line.back() == '\n';
            if (ends) {
                line.remove_suffix(1);
                if (!line.empty() && line.back() == '\r') {
                    line.remove_suffix(1);
                }
            }
            carried.append(line);
            if (ends) {
                std::size_t at = edit.old_count > 0 ? first + std::min(j, edit.old_count - 1) : (first > 0 ? first - 1 : 0);
                carried.append(end_near(lines, at));
            }
        }
        next = first + edit.old_count;
    }
    // Lines after the last edit keep their bytes, expansions and line ends included.
    copy_until(lines.size());
    return carried;
}

void write_converted(const ChangedFile& file, CheckoutContent& content, const CheckoutContent::Sink& sink)
{
    std::string working = read_working_copy(file.name);
    // An exact match means the working copy holds nothing of its own, so Git's conversion of the
    // new blob is right, fresh `ident` expansions included.
    if (working == read_blob(content, file.old_blob, file.name, true)) {
        content.read(file.new_blob, file.name, true, sink);
        return;
    }
    std::optional<std::string> carried = carry_edits(
        working, read_blob(content, file.old_blob, file.name, false), blob_edits(file.old_blob, file.new_blob));
    if (carried) {
        sink(*carried);
        return;
    }
    // A working copy saved since it was read is the last look's to name.
    bool unchanged = false;
    // Hashes this one file again and compares the id with the old blob. A missing id compares
    // unequal too, so the file is then reported as changed while formatting; an equal id means the
    // content is the same to Git but its lines could not be matched.
    hash_working_files(1, [&](std::size_t) { return file.name; }, [&](std::size_t, std::optional<std::string_view> id) {
        unchanged = id == std::optional<std::string_view>(file.old_blob);
    });
    if (!unchanged) {
        commands::die(trees::changed_while_formatting(file.name));
    }
    commands::die("cannot carry the formatting into " + commands::display_name(file.name) +
                      ": its working copy is neither what Git checks out nor its content line by line",
                  "no file was changed");
}

}  // namespace gvf::outcome
