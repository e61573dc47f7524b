#pragma once
// Making the formatted commits: each one the old commit with another tree and parent.
//
// The author line, the encoding, the message and any other header stay exactly as they were,
// and the committer is the user running the tool, now (`git var GIT_COMMITTER_IDENT`, asked
// once). Unsigned, the object is written as it is, so that nothing of the author is trimmed on
// the way: into a file of the scratch directory (see trees/scratch_directory.hpp), whose name
// goes to one `git hash-object -t commit -w --stdin-paths` for the run, which answers its id. Signed (`commit.gpgSign`), the commit is made
// by `git commit-tree -S`, given the old author and date, and the encoding through
// `i18n.commitEncoding`; it runs on the terminal, since the signing program may ask for a
// passphrase there, and other headers are not kept. An old signature is never kept: it covered
// the old content.

#include "commands/process.hpp"
#include "outcome/branch_commits.hpp"
#include "trees/record_reader.hpp"
#include "trees/scratch_directory.hpp"

#include <optional>
#include <string>

namespace gvf::outcome {

class CommitWriter {
public:
    explicit CommitWriter(bool sign);

    // The id of the new commit: `commit` with `tree` and the one parent `parent`.
    std::string write(const BranchCommit& commit, const std::string& tree, const std::string& parent);

    bool signs() const { return m_sign; }

    // Ends the run's object writer, checking how it ended.
    void finish();

private:
    std::string write_object(const BranchCommit& commit, const std::string& tree, const std::string& parent);
    std::string write_signed(const BranchCommit& commit, const std::string& tree, const std::string& parent);

    bool m_sign;
    std::string m_committer;
    std::optional<trees::ScratchDirectory> m_scratch;
    std::optional<commands::Process> m_writer;
    std::optional<trees::RecordReader> m_ids;
};

}  // namespace gvf::outcome
