#pragma once
// What a run that must write nothing finds and leaves: HEAD (the name it points at and the
// commit), ORIG_HEAD, HEAD's reflog, the user's index, and every file of the working tree with
// its mode, byte for byte.

#include "support/temp_repo.hpp"

#include <map>
#include <string>

namespace gvf::testing {

// Every file below the top level outside ".git", by path, as its mode and its bytes (a symbolic
// link as its target).
std::map<std::string, std::string> working_files(const TempRepo& repo);

class RepositoryState {
public:
    explicit RepositoryState(TempRepo& repo);
    void expect_unchanged() const;

private:
    std::map<std::string, std::string> snapshot() const;

    TempRepo& m_repo;
    std::map<std::string, std::string> m_before;
};

}  // namespace gvf::testing
