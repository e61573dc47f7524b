/*
 * Writes each new commit in one of two ways, fixed when the writer is built. Unsigned commits
 * share one long-lived Git process: the object goes into a scratch file, its path to Git's input,
 * and the id is read back before the next commit starts. Signed commits each run a process of
 * their own. `finish` comes after the last write, and a failure on either path ends the run.
 */
#include "outcome/new_commits.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/run.hpp"
#include "commands/text.hpp"
#include "trees/long_lived_git.hpp"

namespace gvf::outcome {

CommitWriter::CommitWriter(bool sign) : m_sign(sign)
{
    // When signing, `m_committer` stays empty: `git commit-tree` works out the committer itself.
    if (!m_sign) {
        commands::RunOptions only_gits_message;
        only_gits_message.name_command = false;
        m_committer = commands::run(commands::git_command({"var", "GIT_COMMITTER_IDENT"}), only_gits_message);
    }
}

std::string CommitWriter::write(const BranchCommit& commit, const std::string& tree, const std::string& parent)
{
    return m_sign ? write_signed(commit, tree, parent) : write_object(commit, tree, parent);
}

std::string CommitWriter::write_object(const BranchCommit& commit, const std::string& tree, const std::string& parent)
{
    CommitObject object = commit.object;
    object.tree = tree;
    object.parents = {parent};
    object.committer = m_committer;
    // Started at the first unsigned commit and kept for later ones; `m_ids` reads the process's
    // output, so it is made after it.
    if (!m_writer) {
        m_scratch.emplace(commands::git_dir());
        m_writer.emplace(trees::start_long_lived_git({"hash-object", "-t", "commit", "-w", "--stdin-paths"}));
        m_ids.emplace(m_writer->output().get(), '\n');
    }
    {
        // The inner scope closes the file before Git is told its path. Number 0 can serve every
        // commit because the file is removed once its id has arrived.
        commands::Fd file = m_scratch->create(0);
        if (!commands::write_all(file.get(), commit_object_text(object))) {
            commands::die("cannot write the commit object of " + commit.short_id);
        }
    }
    if (commands::write_all(m_writer->input().get(), m_scratch->file_path(0) + "\n")) {
        for (;;) {
            if (std::optional<std::string_view> id = m_ids->next()) {
                m_scratch->remove(0);
                return std::string(*id);
            }
            // An id may take several reads to arrive; a false `fill` means that no more output
            // will come.
            if (!m_ids->fill()) {
                break;
            }
        }
    }
    // Git refused the object and ended; its status says why.
    finish();
    // Reached only when Git ended with status 0 but gave no id, as `finish` dies on any other
    // status.
    commands::die(commands::describe_command(m_writer->command()) + " stopped before it wrote " + commit.short_id);
}

void CommitWriter::finish()
{
    if (!m_writer) {
        return;
    }
    // End of input is what makes `hash-object` exit, so this must precede the wait. `m_writer`
    // stays set, so no unsigned commit can follow.
    m_writer->input().close();
    m_writer->output().close();
    if (int status = m_writer->wait(); status != 0) {
        commands::die(commands::command_ended(m_writer->command(), status));
    }
}

std::string CommitWriter::write_signed(const BranchCommit& commit, const std::string& tree, const std::string& parent)
{
    std::optional<Ident> author = split_ident(commit.object.author);
    if (!author) {
        commands::die("cannot read the author of " + commit.short_id + ": " + commit.object.author);
    }
    // A commit without an encoding header is UTF-8 to Git; naming it overrides a different
    // `i18n.commitEncoding` in the user's configuration.
    std::string encoding = commit.object.encoding.empty() ? "UTF-8" : commit.object.encoding;
    commands::Environment environment = commands::Environment::capture();
    environment.set("GIT_AUTHOR_NAME", author->name);
    environment.set("GIT_AUTHOR_EMAIL", author->email);
    environment.set("GIT_AUTHOR_DATE", author->date);
    commands::SpawnOptions spawn;
    spawn.in = commands::StreamSpec::pipe();
    spawn.out = commands::StreamSpec::pipe();
    spawn.env = &environment;
    spawn.interactive = true;
    commands::Process process(commands::git_command({"-c", "i18n.commitEncoding=" + encoding, "commit-tree", "-S",
                                                     "-p", parent, tree}),
                              std::move(spawn));
    // Git reads the whole message before it signs or writes anything.
    static_cast<void>(commands::write_all(process.input().get(), commit.object.message));
    // Ends the message; otherwise Git would keep waiting for input and the read below would never
    // return.
    process.input().close();
    std::string id(commands::trim(commands::read_all(process.output().get())));
    process.output().close();
    if (int status = process.wait(); status != 0 || id.empty()) {
        commands::die(commands::command_ended(process.command(), status));
    }
    return id;
}

}  // namespace gvf::outcome
