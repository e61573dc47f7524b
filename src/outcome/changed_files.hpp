#pragma once
// The files the formatting changed, with what each holds before and after.
//
// One `git diff-tree -r -z --diff-filter=M OLD NEW` in the raw format lists, for every file the
// formatter modified, the blob of the unformatted tree, the formatted blob and its mode. Names are
// relative to the top level and keep Git's order.

#include <string>
#include <string_view>
#include <vector>

namespace gvf::outcome {

struct ChangedFile {
    std::string name;
    std::string old_blob;
    std::string new_blob;
    std::string new_mode;  // octal, as Git writes it: "100644", "100755"
};

std::vector<ChangedFile> read_changed_files(const std::string& old_tree, const std::string& new_tree);

// The records of one raw `-z` listing (":OLDMODE NEWMODE OLDID NEWID STATUS" NUL "NAME" NUL ...).
std::vector<ChangedFile> parse_raw_diff(std::string_view listing);

}  // namespace gvf::outcome
