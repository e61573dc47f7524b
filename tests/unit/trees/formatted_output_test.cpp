/*
 * Plays interleaved chunks of an input and an output into a FormattedOutput and checks when it
 * asks for a file and what that file then holds. The tests describe the chunks as Pieces, `feed`
 * replays them in order against a real temporary file, and the returned Stored carries the results
 * to compare. No file is expected when the output equals a fully read input.
 */
#include "trees/formatted_output.hpp"

#include "commands/fd.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace gvf::trees {
namespace {

struct Piece {
    bool input;  // else output
    std::string bytes;
};

// Feeds the pieces in order and returns whether a file was made and what it holds.
struct Stored {
    bool same = false;
    int files_made = 0;
    std::string file;
};

Stored feed(const std::vector<Piece>& pieces, bool input_ends = true)
{
    Stored stored;
    char path[] = "/tmp/gvf-formatted-output-XXXXXX";
    // The file exists, empty, before the output runs, so reading it back works even if the
    // callback is never called. That is why the cases marked `same` expect "".
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    ::close(fd);
    {
        // The inner block ends the output's life before the file is opened for reading below.
        FormattedOutput output(
            [&] {
                ++stored.files_made;
                return FormattedOutput::File{commands::Fd(::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC)), path};
            },
            "a.c");
        for (const Piece& piece : pieces) {
            if (piece.input) {
                output.take_input(piece.bytes);
            } else {
                output.take_output(piece.bytes);
            }
        }
        if (input_ends) {
            output.end_input();
        }
        output.end_output();
        stored.same = output.same_as_input();
    }
    commands::Fd file(::open(path, O_RDONLY | O_CLOEXEC));
    stored.file = commands::read_all(file.get());
    ::unlink(path);
    return stored;
}

TEST(FormattedOutput, AFileIsMadeOnlyForAnOutputThatIsNotItsInput)
{
    // One byte over the limit, so the last case has equal input and output and still needs a file.
    // The "a" that had already matched must be in that file too, which therefore holds "ab" + big.
    const std::string big(FormattedOutput::k_compared_at_most + 1, 'x');
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        bool same;
        std::string file;  // when one is made
    };
    const std::vector<Case> cases = {
        {"the same, in other pieces", {{true, "int a;\n"}, {true, "int b;\n"}, {false, "int a;\nint"}, {false, " b;\n"}},
         true, ""},
        {"nothing for nothing", {}, true, ""},
        {"a change at the end", {{true, "int a;\nint b;  \n"}, {false, "int a;\n"}, {false, "int b;\n"}}, false,
         "int a;\nint b;\n"},
        {"a beginning of the input only", {{true, "int a;\nint b;\n"}, {false, "int a;\n"}}, false, "int a;\n"},
        {"longer than the input", {{true, "int a;\n"}, {false, "int a;\nint b;\n"}}, false, "int a;\nint b;\n"},
        {"output ahead of the input", {{true, "int a;\n"}, {false, "int a;\nint b;\n"}, {true, "int b;\n"}}, false,
         "int a;\nint b;\n"},
        {"an input too long to compare", {{true, "ab"}, {false, "a"}, {true, big}, {false, "b" + big}}, false,
         "ab" + big},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stored stored = feed(c.pieces);
        EXPECT_EQ(stored.same, c.same);
        // The callback opens with O_TRUNC, so a second call would wipe what the first file had
        // received.
        EXPECT_EQ(stored.files_made, c.same ? 0 : 1);
        EXPECT_EQ(stored.file, c.file);
    }
}

TEST(FormattedOutput, AnInputNotReadToItsEndIsNeverTheOutput)
{
    Stored stored = feed({{true, "int a;\n"}, {false, "int a;\n"}}, false);
    EXPECT_FALSE(stored.same);
    EXPECT_EQ(stored.file, "int a;\n");
}

}  // namespace
}  // namespace gvf::trees
