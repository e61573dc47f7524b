/*
 * Builds a long raw diff listing, parses it and removes half of its records, then checks that each
 * record left still has its own name, ids and mode.
 */
#include "outcome/changed_files.hpp"

#include <gtest/gtest.h>

#include <string>

namespace gvf::outcome {
namespace {

std::string raw_record(const std::string& mode, const std::string& old_id, const std::string& new_id,
                       const std::string& name)
{
    // std::string(1, '\0') adds the NUL byte; appending the literal "\0" would add nothing.
    return ":" + mode + " " + mode + " " + old_id + " " + new_id + " M" + std::string(1, '\0') + name +
           std::string(1, '\0');
}

TEST(ChangedFiles, RecordsKeepEveryFieldAcrossBlocksAndRemoval)
{
    const std::string old_id(40, 'a');
    const std::string new_id(40, 'b');
    std::string listing;
    const int count = 20000;  // some 2.5 MB of records: several blocks
    for (int i = 0; i < count; ++i) {
        listing += raw_record(i % 2 == 0 ? "100644" : "100755", old_id, new_id,
                              "dir/name with spaces " + std::to_string(i) + ".c");
    }
    ChangedFiles files = parse_raw_diff(listing);
    ASSERT_EQ(files.size(), static_cast<std::size_t>(count));
    files.remove_if([](const ChangedFile& file) { return file.new_mode == "100755"; });

    ASSERT_EQ(files.size(), static_cast<std::size_t>(count / 2));
    // Even numbers have mode 100644 and stay, in their order, so the entry at index 3 must be the
    // file numbered 6. A removal that mixed up neighbouring records would show in the name.
    for (std::size_t i = 0; i < files.size(); ++i) {
        ChangedFile file = files[i];
        EXPECT_EQ(file.name, "dir/name with spaces " + std::to_string(2 * i) + ".c");
        EXPECT_EQ(file.old_blob, old_id);
        EXPECT_EQ(file.new_blob, new_id);
        EXPECT_EQ(file.new_mode, "100644");
    }
}

}  // namespace
}  // namespace gvf::outcome
