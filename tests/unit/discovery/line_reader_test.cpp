/*
 * Runs LineReader over real pipes and checks where lines begin and end, which ones are shortened
 * and how the last one without a terminator is treated. A writer thread fills the pipe and closes
 * its end, while the test thread asks for lines until it gets nullopt and only then joins the
 * writer. The text mimics diff output, because the reader treats header-like lines differently
 * from ordinary content. Two limits shape the results: a short one for ordinary lines and a longer
 * one for lines that start like a header.
 */
#include "discovery/line_reader.hpp"

#include "commands/fd.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace gvf::discovery {
namespace {

// Writes `pieces` into a pipe from another thread, pausing between them so that the reader
// sees them in separate reads, and returns every line the reader gives.
std::vector<std::string> read_lines(const std::vector<std::string>& pieces, bool pause = true)
{
    commands::Pipe pipe = commands::make_pipe();
    // The write end moves into the thread, so closing it there is what gives the reader its end of
    // input. `pieces` is captured by reference, which holds because the thread is joined before
    // this function returns.
    std::thread writer([&pieces, pause, fd = std::move(pipe.write)]() mutable {
        for (const std::string& piece : pieces) {
            commands::write_all(fd.get(), piece);
            if (pause) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        fd.close();
    });
    std::vector<std::string> lines;
    LineReader reader(pipe.read.get());
    while (std::optional<std::string_view> line = reader.next_line()) {
        // A string_view does not own its characters, so the line is copied before the reader is
        // asked for the next one.
        lines.emplace_back(*line);
    }
    // Asking again after the end must give nullopt once more.
    EXPECT_EQ(reader.next_line(), std::nullopt);
    // The join has to follow the reading loop. A pipe holds a limited number of bytes, so with the
    // long inputs the writer blocks until the reader makes room, and joining first would hang.
    writer.join();
    return lines;
}

TEST(LineReader, LinesSplitAcrossReadsComeBackWhole)
{
    // The first line comes from three pieces, "+", "++ b/a" and the ".c\n" that opens the third.
    // The carriage return in "+y\r\n" stays, a lone newline is a line of its own, and "+z" comes
    // back although no newline follows it.
    const std::vector<std::string> pieces = {"+", "++ b/a", ".c\n@@ -1 +1,2 @@\n-x\n+", "y\r\n", "\n", "+z"};
    const std::vector<std::string> expected = {"+++ b/a.c\n", "@@ -1 +1,2 @@\n", "-x\n", "+y\r\n", "\n", "+z"};
    EXPECT_EQ(read_lines(pieces), expected);
}

TEST(LineReader, EmptyInputGivesNoLine)
{
    EXPECT_TRUE(read_lines({}).empty());
}

TEST(LineReader, LongOrdinaryLineIsCutButKeepsItsTerminator)
{
    std::string long_line = "+";
    long_line.append(300000, 'x');
    long_line += '\n';
    // The long line is spread over two writes, so its unwanted tail has to be dropped across
    // reads. "-after\n" shows that reading resumes exactly at the next line.
    std::vector<std::string> lines =
        read_lines({"@@ -1 +1 @@\n", long_line.substr(0, 100000), long_line.substr(100000), "-after\n"});
    ASSERT_EQ(lines.size(), 3U);
    const std::string& cut = lines[1];
    ASSERT_GE(cut.size(), 5U);
    // The prefix limit counts content bytes, and the newline adds one more.
    EXPECT_LE(cut.size(), LineReader::k_kept_prefix + 1);
    EXPECT_EQ(cut.back(), '\n');
    // The exact length of the cut is left open, but what remains must be an unaltered start of the
    // line.
    EXPECT_EQ(cut.substr(0, cut.size() - 1), long_line.substr(0, cut.size() - 1));
    EXPECT_EQ(lines[2], "-after\n");
}

TEST(LineReader, LongHeaderLinesAreKeptWhole)
{
    const std::string file_header = "+++ b/" + std::string(200000, 'd') + ".c\t\n";
    const std::string hunk_header = "@@ -1 +1 @@" + std::string(100000, ' ') + "\n";
    std::vector<std::string> lines = read_lines({file_header, hunk_header, "+x"}, false);
    const std::vector<std::string> expected = {file_header, hunk_header, "+x"};
    EXPECT_EQ(lines, expected);
}

// The lines that give a mode or an unmerged name are kept whole, however long the object ids
// or the name; a content line longer than any header is cut even when it starts like one.
TEST(LineReader, ModeAndUnmergedLinesAreKeptWholeUpToABound)
{
    const std::string index_line = "index " + std::string(64, 'a') + ".." + std::string(64, 'b') + " 100644\n";
    const std::string unmerged = "* Unmerged path " + std::string(5000, 'u') + ".c\n";
    const std::string huge = "+++ " + std::string(LineReader::k_longest_kept_line + 10, 'x') + "\n";
    std::vector<std::string> lines = read_lines({index_line.substr(0, 3), index_line.substr(3), unmerged, huge, "-z\n"});
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0], index_line);
    EXPECT_EQ(lines[1], unmerged);
    // `huge` has 4 + (limit + 10) + 1 bytes. It comes back as the first `k_longest_kept_line`
    // bytes and the newline, hence limit + 1.
    EXPECT_EQ(lines[2].size(), LineReader::k_longest_kept_line + 1);
    EXPECT_EQ(lines[2].back(), '\n');
    EXPECT_EQ(lines[3], "-z\n");
}

TEST(LineReader, WholeRecordsSplitAtTheirTerminator)
{
    const std::string long_name = std::string(200000, 'n');
    commands::Pipe pipe = commands::make_pipe();
    // The NUL bytes are appended as one-character strings because a plain literal would end at the
    // first of them. The last record has no terminator and contains a newline, which is ordinary
    // data here.
    const std::string listing = "H a.c" + std::string(1, '\0') + "M " + long_name + std::string(1, '\0') + "S d/x\ny.c";
    std::thread writer([&listing, fd = std::move(pipe.write)]() mutable {
        commands::write_all(fd.get(), listing);
        fd.close();
    });
    std::vector<std::string> records;
    // In this mode a record of 200002 bytes before its NUL comes back uncut, although it does not
    // start like a diff header.
    LineReader reader = LineReader::whole_records(pipe.read.get(), '\0');
    while (std::optional<std::string_view> record = reader.next_line()) {
        records.emplace_back(*record);
    }
    writer.join();
    const std::vector<std::string> expected = {"H a.c" + std::string(1, '\0'), "M " + long_name + std::string(1, '\0'),
                                               "S d/x\ny.c"};
    EXPECT_EQ(records, expected);
}

TEST(LineReader, ManyLinesAcrossBlockBoundaries)
{
    std::string text;
    std::vector<std::string> expected;
    for (int i = 0; i < 40000; ++i) {
        // Every third line looks like a file header, so both kinds of line take turns. Their
        // lengths run from 8 to 13 bytes, so lines do not line up with a fixed block size.
        std::string line = (i % 3 == 0 ? "+++ b/f" : "+line ") + std::to_string(i) + "\n";
        expected.push_back(line);
        text += line;
    }
    EXPECT_EQ(read_lines({text}, false), expected);
}

}  // namespace
}  // namespace gvf::discovery
