/*
 * Checks the reading of a raw commit object, its writing back as text, and the splitting of an
 * author or committer line. One signed commit serves both directions: it is parsed field by field,
 * then given a new tree and written out again. Short made-up objects cover the edges of the form.
 */
#include "outcome/commit_object.hpp"

#include <gtest/gtest.h>

namespace gvf::outcome {
namespace {

// A line that starts with a blank continues the header above it, so the signature takes four lines
// and x-change-id two. The first empty line ends the headers; the later ones belong to the
// message.
const std::string k_signed =
    "tree 1111111111111111111111111111111111111111\n"
    "parent 2222222222222222222222222222222222222222\n"
    "author A. U. Thor Jr. <a@example.com> 1600000000 +0530\n"
    "committer C <c@example.com> 1600000001 +0000\n"
    "encoding ISO-8859-1\n"
    "gpgsig -----BEGIN PGP SIGNATURE-----\n"
    " \n"
    " abc\n"
    " -----END PGP SIGNATURE-----\n"
    "x-change-id 1234\n"
    " continued\n"
    "\n"
    "subject  \n\n\nbody\t\n\n";

TEST(CommitObject, ReadsHeadersAndKeepsTheMessageByteForByte)
{
    std::optional<CommitObject> commit = parse_commit_object(k_signed);
    ASSERT_TRUE(commit.has_value());
    EXPECT_EQ(commit->tree, "1111111111111111111111111111111111111111");
    EXPECT_EQ(commit->parents, std::vector<std::string>{"2222222222222222222222222222222222222222"});
    EXPECT_EQ(commit->author, "A. U. Thor Jr. <a@example.com> 1600000000 +0530");
    EXPECT_EQ(commit->committer, "C <c@example.com> 1600000001 +0000");
    EXPECT_EQ(commit->encoding, "ISO-8859-1");
    EXPECT_TRUE(commit->signed_commit);
    // A continued header is kept as one string with its inner line break and leading blank, so
    // that it can be written back as it was. The signature is not among these; signed_commit alone
    // tells of it.
    EXPECT_EQ(commit->other_headers, std::vector<std::string>{"x-change-id 1234\n continued"});
    EXPECT_EQ(commit->message, "subject  \n\n\nbody\t\n\n");
}

TEST(CommitObject, WritesItBackWithoutTheSignature)
{
    std::optional<CommitObject> commit = parse_commit_object(k_signed);
    ASSERT_TRUE(commit.has_value());
    // A signature covers the commit's content, so it could not match once the tree is another. The
    // text below therefore lacks gpgsig and its continuation lines, while the remaining headers
    // and the message come back unchanged.
    commit->tree = "3333333333333333333333333333333333333333";
    EXPECT_EQ(commit_object_text(*commit),
              "tree 3333333333333333333333333333333333333333\n"
              "parent 2222222222222222222222222222222222222222\n"
              "author A. U. Thor Jr. <a@example.com> 1600000000 +0530\n"
              "committer C <c@example.com> 1600000001 +0000\n"
              "encoding ISO-8859-1\n"
              "x-change-id 1234\n"
              " continued\n"
              "\n"
              "subject  \n\n\nbody\t\n\n");
}

TEST(CommitObject, EdgesOfTheForm)
{
    struct Case {
        const char* name;
        std::string raw;
        bool valid;
        std::string message;
    };
    const std::string headers = "tree 1\nauthor A <a> 1 +0000\ncommitter C <c> 1 +0000\n";
    // The first line break after the headers is the separator and no part of the message: headers
    // + "\n\nafter\n" gives "\nafter\n". An author is required, the separator is not.
    const std::vector<Case> cases = {
        {"empty message", headers + "\n", true, ""},
        {"no empty line at all", headers, true, ""},
        {"a message that starts with an empty line", headers + "\n\nafter\n", true, "\nafter\n"},
        {"no author", "tree 1\ncommitter C <c> 1 +0000\n\nm\n", false, ""},
        {"nothing", "", false, ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::optional<CommitObject> commit = parse_commit_object(row.raw);
        ASSERT_EQ(commit.has_value(), row.valid);
        if (commit) {
            EXPECT_EQ(commit->message, row.message);
            EXPECT_FALSE(commit->signed_commit);
        }
    }
}

TEST(CommitObject, SplitsAnIdentAsGitTakesItFromTheEnvironment)
{
    // Blanks and dots stay in the name, which ends before " <". The "@" put before the number
    // makes Git read it as seconds since the epoch.
    std::optional<Ident> ident = split_ident("A. U. Thor Jr. <a@example.com> 1600000000 +0530");
    ASSERT_TRUE(ident.has_value());
    EXPECT_EQ(ident->name, "A. U. Thor Jr.");
    EXPECT_EQ(ident->email, "a@example.com");
    EXPECT_EQ(ident->date, "@1600000000 +0530");
    EXPECT_FALSE(split_ident("no email 1600000000 +0000").has_value());
    EXPECT_FALSE(split_ident("A <a@example.com>").has_value());
}

}  // namespace
}  // namespace gvf::outcome
