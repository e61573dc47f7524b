#pragma once
// Commit objects as Git stores them, read and written as text.
//
// `parse_commit_object` reads the form `git cat-file commit` prints: header lines up to the
// first empty line (a line that begins with a space continues the header above it), then the
// message, kept byte for byte in whatever encoding the `encoding` header names.
// `commit_object_text` writes that form back, so that a commit made again with another tree,
// parent and committer keeps its author line, encoding, message and other headers exactly; a
// signature is never written back, since it covered the old content.
//
// `split_ident` reads an author or committer line ("NAME <EMAIL> SECONDS ZONE") into the three
// parts that Git takes from GIT_AUTHOR_NAME, GIT_AUTHOR_EMAIL and GIT_AUTHOR_DATE.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gvf::outcome {

struct CommitObject {
    std::string tree;
    std::vector<std::string> parents;
    std::string author;     // as stored: "NAME <EMAIL> SECONDS ZONE"
    std::string committer;
    std::string encoding;   // empty when the commit names none (UTF-8)
    std::vector<std::string> other_headers;  // whole, continuation lines included, no final newline
    bool signed_commit = false;  // it held a signature (or a merged tag's)
    std::string message;
};

// The commit of `raw`, or nothing when it lacks a tree, an author or a committer.
std::optional<CommitObject> parse_commit_object(std::string_view raw);

std::string commit_object_text(const CommitObject& commit);

struct Ident {
    std::string name;
    std::string email;
    std::string date;  // "@SECONDS ZONE", as GIT_AUTHOR_DATE takes it
};

std::optional<Ident> split_ident(std::string_view line);

}  // namespace gvf::outcome
