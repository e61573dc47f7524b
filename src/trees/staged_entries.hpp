#pragma once
// The user's index entries of the candidate files, read once for all of them.
//
// `git ls-files --stage -z` lists the entries of every candidate in as few calls as the
// argument limit allows, with the tool's environment (so that it reads the user's index) and
// with literal path specs (a name such as "a*.c" names
// that file alone). For an unmerged file the first entry Git lists is kept.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gvf::trees {

class StagedEntries {
public:
    static StagedEntries read(const std::vector<std::string>& filenames);

    // The entry as an index record ("mode id stage\tpath"); empty when the file has none.
    std::string_view record_of(const std::string& filename) const;

    // Adds the entries of one `ls-files --stage -z` listing; for tests.
    void add_listing(std::string_view listing);

private:
    std::unordered_map<std::string, std::string> m_records;
};

}  // namespace gvf::trees
