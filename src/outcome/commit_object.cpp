/*
 * Splits a commit's text into fields, joins such fields back into text, and takes identity lines
 * apart. `parse_commit_object` cuts the text at the first empty line and passes each header,
 * together with its continuation lines, to `take_header`, which files it by name. Headers without
 * a field of their own are kept whole in `other_headers`, while signatures leave just the
 * `signed_commit` flag behind. `commit_object_text` works from the fields alone, so it writes the
 * headers in its own fixed order. `split_ident` stands apart and works on a stored author or
 * committer value.
 */
#include "outcome/commit_object.hpp"

namespace gvf::outcome {

namespace {

// These headers vouch for the exact old content, or carry a merged tag, so `take_header` drops
// their text.
bool is_signature_header(std::string_view name)
{
    return name == "gpgsig" || name == "gpgsig-sha256" || name == "mergetag";
}

// Takes the header `text` (its continuation lines included) into `commit`.
void take_header(CommitObject& commit, std::string_view text)
{
    // A header without a space is all name. The test for npos matters because npos + 1 wraps to 0
    // and would make the whole header its own value.
    std::size_t space = text.find(' ');
    std::string_view name = text.substr(0, space);
    std::string_view value = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    // A second `tree`, `author`, `committer` or `encoding` fails the emptiness test and falls
    // through to `other_headers`, so the first value stands. Parents may repeat and keep their
    // order.
    if (name == "tree" && commit.tree.empty()) {
        commit.tree = value;
    } else if (name == "parent") {
        commit.parents.emplace_back(value);
    } else if (name == "author" && commit.author.empty()) {
        commit.author = value;
    } else if (name == "committer" && commit.committer.empty()) {
        commit.committer = value;
    } else if (name == "encoding" && commit.encoding.empty()) {
        commit.encoding = value;
    } else if (is_signature_header(name)) {
        commit.signed_commit = true;
    } else {
        commit.other_headers.emplace_back(text);
    }
}

}  // namespace

std::optional<CommitObject> parse_commit_object(std::string_view raw)
{
    CommitObject commit;
    std::size_t headers_end = raw.find("\n\n");
    std::string_view headers = raw.substr(0, headers_end);
    if (headers_end != std::string_view::npos) {
        commit.message = raw.substr(headers_end + 2);
    } else if (!headers.empty() && headers.back() == '\n') {
        headers.remove_suffix(1);
    }
    // Each header runs from a line that does not begin with a space to the next such line.
    std::size_t begin = 0;
    while (begin < headers.size()) {
        std::size_t end = begin;
        // After each newline `end` is the start of the next line, and a space there continues the
        // header. In "gpgsig a\n b\nx y" `end` goes to 9, finds a space, goes on to 12, finds 'x'
        // and stops.
        do {
            end = headers.find('\n', end);
            end = end == std::string_view::npos ? headers.size() : end + 1;
        } while (end < headers.size() && headers[end] == ' ');
        std::string_view header = headers.substr(begin, end - begin);
        if (!header.empty() && header.back() == '\n') {
            header.remove_suffix(1);
        }
        take_header(commit, header);
        begin = end;
    }
    if (commit.tree.empty() || commit.author.empty() || commit.committer.empty()) {
        return std::nullopt;
    }
    return commit;
}

std::string commit_object_text(const CommitObject& commit)
{
    std::string text = "tree " + commit.tree + "\n";
    for (const std::string& parent : commit.parents) {
        text += "parent " + parent + "\n";
    }
    text += "author " + commit.author + "\n";
    text += "committer " + commit.committer + "\n";
    if (!commit.encoding.empty()) {
        text += "encoding " + commit.encoding + "\n";
    }
    // Each entry still holds its name and inner newlines, so just the final newline is added.
    // These headers follow `encoding` wherever they stood in the text that was read.
    for (const std::string& header : commit.other_headers) {
        text += header + "\n";
    }
    text += "\n";
    text += commit.message;
    return text;
}

// "A B <a@b> 5 +0000" gives the name "A B", the email "a@b" and the date "@5 +0000". An empty name
// or email is accepted; a missing bracket or date gives nothing.
std::optional<Ident> split_ident(std::string_view line)
{
    std::size_t open = line.find('<');
    // A missing '<' passes its npos on to `close`, so the one test below covers both brackets.
    std::size_t close = open == std::string_view::npos ? open : line.find('>', open);
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view name = line.substr(0, open);
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    std::string_view date = line.substr(close + 1);
    while (!date.empty() && date.front() == ' ') {
        date.remove_prefix(1);
    }
    if (date.empty()) {
        return std::nullopt;
    }
    // Built by appending: GCC 12 reads a literal + string as an overlapping copy at -O3.
    return Ident{std::string(name), std::string(line.substr(open + 1, close - open - 1)), std::string("@").append(date)};
}

}  // namespace gvf::outcome
