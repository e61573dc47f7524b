/*
 * Checks how a list of words is split into several command lines that each begin with the same
 * base command. Limits are computed with the local `cost` functions, so the expected splits sit
 * exactly on a boundary. The cases cover a list that fits, an empty one, one that overflows and a
 * word too large for any limit.
 */
#include "commands/argument_batches.hpp"

#include <gtest/gtest.h>

namespace gvf::commands {
namespace {

// What a word costs a command line: its bytes, its terminating NUL and its pointer.
std::size_t cost(const std::string& word)
{
    return word.size() + 1 + sizeof(char*);
}

std::size_t cost(const Command& command)
{
    std::size_t total = 0;
    for (const std::string& word : command) {
        total += cost(word);
    }
    return total;
}

const Command k_base = {"git", "diff-files", "--"};

TEST(ArgumentBatches, SmallListGivesOneCall)
{
    const std::vector<std::string> words = {"a.c", "b.c", "c d.c"};
    std::vector<Command> batches = argument_batches(k_base, words, 1 << 20);
    ASSERT_EQ(batches.size(), 1U);
    EXPECT_EQ(batches[0], (Command{"git", "diff-files", "--", "a.c", "b.c", "c d.c"}));
}

TEST(ArgumentBatches, EmptyListGivesTheBaseOnce)
{
    EXPECT_EQ(argument_batches(k_base, {}, 1 << 20), std::vector<Command>{k_base});
    // The base alone costs more than 1, yet it is still returned once.
    EXPECT_EQ(argument_batches(k_base, {}, 1), std::vector<Command>{k_base});
}

TEST(ArgumentBatches, OverTheLimitSplitsInOrder)
{
    // Room for exactly two of these words beside the base in each call.
    const std::vector<std::string> words = {"w1.c", "w2.c", "w3.c", "w4.c", "w5.c"};
    // With 8-byte pointers the base costs 12 + 19 + 11 = 42 and each word 13, so the limit is 68.
    const std::size_t limit = cost(k_base) + 2 * cost(words[0]);
    std::vector<Command> batches = argument_batches(k_base, words, limit);
    const std::vector<Command> expected = {
        {"git", "diff-files", "--", "w1.c", "w2.c"},
        {"git", "diff-files", "--", "w3.c", "w4.c"},
        {"git", "diff-files", "--", "w5.c"},
    };
    EXPECT_EQ(batches, expected);
    for (const Command& batch : batches) {
        EXPECT_LE(cost(batch), limit);
    }
    // One byte less, 67, no longer holds two words (68), so each of the five gets its own call.
    EXPECT_EQ(argument_batches(k_base, words, limit - 1).size(), words.size());
}

TEST(ArgumentBatches, OversizeWordGetsACallOfItsOwn)
{
    const std::string huge(500, 'x');
    const std::vector<std::string> words = {"a.c", huge, "b.c", "c.c"};
    // The limit is 42 + 2 * 12 = 66: `huge` exceeds it even alone, while "b.c" and "c.c" after it
    // fill a call exactly.
    const std::size_t limit = cost(k_base) + 2 * cost("a.c");
    const std::vector<Command> expected = {
        {"git", "diff-files", "--", "a.c"},
        {"git", "diff-files", "--", huge},
        {"git", "diff-files", "--", "b.c", "c.c"},
    };
    EXPECT_EQ(argument_batches(k_base, words, limit), expected);
    EXPECT_EQ(argument_batches(k_base, {huge}, limit), (std::vector<Command>{{"git", "diff-files", "--", huge}}));
}

}  // namespace
}  // namespace gvf::commands
