#pragma once
// Making the formatted commits: each one the old commit with another tree and parent.
//
// The author line, the encoding, the message and any other header stay exactly as they were,
// and the committer is the user running the tool, now (`git var GIT_COMMITTER_IDENT`, asked
// once). Unsigned, the object is written as it is (`git hash-object -t commit -w --stdin`), so
// that nothing of the author is trimmed on the way. Signed (`commit.gpgSign`), the commit is made
// by `git commit-tree -S`, given the old author and date, and the encoding through
// `i18n.commitEncoding`; it runs on the terminal, since the signing program may ask for a
// passphrase there, and other headers are not kept. An old signature is never kept: it covered
// the old content.

#include "outcome/branch_commits.hpp"

#include <optional>
#include <string>

namespace gvf::outcome {

class CommitWriter {
public:
    explicit CommitWriter(bool sign);

    // The id of the new commit: `commit` with `tree` and the one parent `parent`.
    std::string write(const BranchCommit& commit, const std::string& tree, const std::string& parent);

    bool signs() const { return m_sign; }

private:
    std::string write_object(const BranchCommit& commit, const std::string& tree, const std::string& parent);
    std::string write_signed(const BranchCommit& commit, const std::string& tree, const std::string& parent);

    bool m_sign;
    std::string m_committer;
};

}  // namespace gvf::outcome
