#pragma once
// What the working tree holds now, asked of Git without writing anything.
//
// `hash_working_files` gives, for each name, the id Git would store for the working-tree file
// (its clean conversion applied, as `git add` does), or nothing when the file is missing or is no
// longer a regular file: one `git hash-object --stdin-paths` for all of them, nothing written.
// `outside_sparse_checkout` names the files whose index entries are marked skip-worktree: they
// are not in the working tree, and the tool writes none of them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace gvf::outcome {

// The name of the file at a position.
using NameAt = std::function<const std::string&(std::size_t)>;

// The id of each working copy, by position; nothing for one that is missing or not a regular
// file. The ids stay in the text Git printed them in, a few bytes a file beside it.
class WorkingIds {
public:
    std::optional<std::string_view> operator[](std::size_t position) const;
    std::size_t size() const { return m_line_of.size(); }

private:
    friend WorkingIds hash_working_files(std::size_t count, const NameAt& name_at);

    std::string m_text;                 // one id a line
    std::vector<std::int64_t> m_line_of;  // where each file's id begins in `m_text`; -1: none
};

WorkingIds hash_working_files(std::size_t count, const NameAt& name_at);
WorkingIds hash_working_files(const std::vector<std::string>& names);

std::unordered_set<std::string> outside_sparse_checkout(std::size_t count, const NameAt& name_at);

}  // namespace gvf::outcome
