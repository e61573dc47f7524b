#pragma once
// What a run compares: the base of the change and the side that is formatted.
//
// The front end makes one `Comparison` from the arguments, and every later part reads it:
// discovery diffs the side against the base, the trees read the side's content and modes, the
// outcome knows what the formatted content came from. The side is one of
//   - the working tree (`git diff-index BASE`), its files read from the file system;
//   - the index (`git diff-index --cached BASE`), its content the user's staged entries;
//   - a commit (`git diff-tree BASE COMMIT`), its content the commit's tree.
// `base` is a commit word as the user wrote it, or an object id the front end found for it: a
// merge base (`--merge-base`, `A...B`), a first parent (`A^!`), or the empty tree (a branch
// without commits, or the parent of a root commit). `commit` is a commit word or id too.

#include <string>

namespace gvf::discovery {

enum class Side { working_tree, index, commit };

struct Comparison {
    std::string base;
    Side side = Side::working_tree;
    std::string commit;  // the formatted commit, for `Side::commit` only

    static Comparison of_working_tree(std::string base) { return {std::move(base), Side::working_tree, {}}; }
    static Comparison of_index(std::string base) { return {std::move(base), Side::index, {}}; }
    static Comparison of_commits(std::string base, std::string commit)
    {
        return {std::move(base), Side::commit, std::move(commit)};
    }
};

}  // namespace gvf::discovery
