/*
 * Checks `sha256_hex` and the incremental `Sha256` against known digests, for inputs from nothing
 * to a million bytes.
 */
#include "commands/sha256.hpp"

#include <gtest/gtest.h>

namespace gvf::commands {
namespace {

TEST(Sha256, KnownDigestsAcrossBlockBoundaries)
{
    struct Case {
        std::string input;
        std::string digest;
    };
    // SHA-256 works on 64-byte blocks and its padding takes at least 9 bytes, so the 56-byte row
    // spills into a second block.
    const std::vector<Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.input.substr(0, 20));
        EXPECT_EQ(sha256_hex(row.input), row.digest);
    }
    // Fed in pieces, the digest is the same.
    Sha256 pieces;
    // The pieces are 32 and 24 bytes long, so the second call has to continue a partly filled
    // block.
    pieces.add("abcdbcdecdefdefgefghfghighijhijk");
    pieces.add("ijkljklmklmnlmnomnopnopq");
    EXPECT_EQ(pieces.hex_digest(), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
}  // namespace gvf::commands
