// --each-commit and signed commits: a signature cannot outlive the content it covered, so the
// new commits are unsigned (and -v names the commits that lost one) unless commit.gpgSign asks
// for new signatures. A stand-in signing program takes the place of gpg.

#include "support/run_checks.hpp"
#include "support/temp_repo.hpp"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace gvf::testing {
namespace {

using Lines = std::vector<std::string>;

// Reads what Git gives it to sign, logs the call, and answers as gpg does: the status line Git
// looks for on the status descriptor (2), the signature on standard output.
std::string install_signing_program(TempRepo& repo)
{
    const std::string path = repo.root() + "/fake-gpg";
    repo.write("../fake-gpg", "#!/bin/sh\n"
                              "cat > /dev/null\n"
                              "echo signed >> '" + repo.root() + "/signatures'\n"
                              "printf '\\n[GNUPG:] SIG_CREATED D 1 8 00 1 ABC\\n' >&2\n"
                              "printf -- '-----BEGIN PGP SIGNATURE-----\\n\\nZmFrZQ==\\n-----END PGP SIGNATURE-----\\n'\n");
    chmod(path.c_str(), 0755);
    repo.git({"config", "gpg.program", path});
    return path;
}

bool has_signature(TempRepo& repo, const std::string& commit)
{
    return repo.git({"cat-file", "commit", commit}).out.find("\ngpgsig ") != std::string::npos;
}

std::string author_line(TempRepo& repo, const std::string& commit)
{
    for (const std::string& line : split_lines(repo.git({"cat-file", "commit", commit}).out)) {
        if (line.rfind("author ", 0) == 0) {
            return line;
        }
    }
    return "";
}

TEST(EachCommitSignatures, DroppedAndNamedUnlessCommitGpgSignSignsTheNewCommits)
{
    TempRepo repo;
    install_signing_program(repo);
    repo.write("a.c", numbered(6));
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.write("a.c", numbered(6, {{2, "int x2;  "}}));
    repo.git({"add", "-A"});
    repo.git({"commit", "-q", "-S", "-m", "signed"});
    repo.write("a.c", numbered(6, {{2, "int x2;  "}, {4, "\tint x4;"}}));
    std::string unsigned_tip = repo.commit_all("unsigned");
    ASSERT_TRUE(has_signature(repo, "HEAD~1"));
    std::string signed_short = repo.git({"rev-parse", "--short", "HEAD~1"}).out.substr(0, 7);
    std::remove((repo.root() + "/signatures").c_str());

    ChildResult dropped = repo.run_tool({"--each-commit", "-v", "main"});

    EXPECT_EQ(dropped.status, 1) << dropped.err;
    std::string out = dropped.out;
    EXPECT_NE(out.find("signatures dropped (set commit.gpgSign to sign the new commits):\n    " + signed_short +
                       " signed\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(has_signature(repo, "HEAD~1"));
    EXPECT_EQ(read_file(repo.root() + "/signatures"), "");

    repo.git({"reset", "-q", "--keep", "ORIG_HEAD"});
    repo.git({"config", "commit.gpgSign", "true"});
    ChildResult signed_again = repo.run_tool({"--each-commit", "-v", "main"});

    EXPECT_EQ(signed_again.status, 1) << signed_again.err;
    EXPECT_EQ(signed_again.out.find("signatures dropped"), std::string::npos) << signed_again.out;
    EXPECT_TRUE(has_signature(repo, "HEAD~1"));
    EXPECT_TRUE(has_signature(repo, "HEAD"));
    EXPECT_EQ(read_file(repo.root() + "/signatures"), "signed\nsigned\n");
    EXPECT_EQ(author_line(repo, "HEAD"), author_line(repo, unsigned_tip));
    EXPECT_EQ(repo.git({"log", "-1", "--format=%B", "HEAD~1"}).out, "signed\n\n");
    EXPECT_EQ(repo.read("a.c"), numbered(6, {{2, "int x2;"}, {4, "    int x4;"}}));
}

}  // namespace
}  // namespace gvf::testing
