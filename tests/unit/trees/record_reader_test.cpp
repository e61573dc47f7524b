/*
 * Checks that `for_each_record` cuts the bytes of a descriptor at a delimiter and hands the
 * records over whole and in order, wherever its reads happen to end. `records_of` puts the bytes
 * in a temporary file and collects the records for the tests to compare.
 */
#include "trees/record_reader.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace gvf::trees {
namespace {

// The records `for_each_record` hands out for `bytes`, read from a file in pieces of its own size.
std::vector<std::string> records_of(const std::string& bytes, char delimiter)
{
    char path[] = "/tmp/gvf-record-reader-XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The write left the offset at the end, where the reader would find nothing.
    lseek(fd, 0, SEEK_SET);
    // The open descriptor keeps the unlinked file alive until `close`, so no name is left behind.
    unlink(path);
    std::vector<std::string> records;
    for_each_record(fd, delimiter, [&](std::string_view record) { records.emplace_back(record); });
    close(fd);
    return records;
}

TEST(RecordReader, RecordsWholeAcrossReadsWithAnUnterminatedLastOne)
{
    using namespace std::string_literals;
    const std::string long_record(200000, 'x');  // longer than one read
    struct Case {
        std::string name;
        std::string bytes;
        char delimiter;
        std::vector<std::string> records;
    };
    // The `s` suffix keeps the embedded NULs; a plain literal would be cut at its first one.
    const std::vector<Case> cases = {
        {"empty input", "", '\0', {}},
        {"NUL-ended", "a\0b c\0"s, '\0', {"a", "b c"}},
        {"empty records kept", "\0\0x\0"s, '\0', {"", "", "x"}},
        {"unterminated last", "one\ntwo", '\n', {"one", "two"}},
        {"a record longer than a read", "a\n" + long_record + "\nb\n", '\n', {"a", long_record, "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(records_of(c.bytes, c.delimiter), c.records);
    }
    // Many records over many reads keep their order.
    std::string many;
    std::vector<std::string> expected;
    // Makes 378890 bytes, well over one read, with records of varying length that reads will
    // split.
    for (int i = 0; i < 30000; ++i) {
        expected.push_back("record " + std::to_string(i));
        many += expected.back() + '\0';
    }
    EXPECT_EQ(records_of(many, '\0'), expected);
}

}  // namespace
}  // namespace gvf::trees
