#pragma once
// Running a program from a test: in a given directory, with an exact environment, an optional
// standard input, and both output streams captured.

#include <string>
#include <vector>

namespace gvf::testing {

struct ChildResult {
    int status = 0;  // exit code, or minus the signal number
    std::string out;
    std::string err;
};

struct ChildRequest {
    std::vector<std::string> words;
    std::string directory;
    std::vector<std::string> environment;  // "NAME=value" entries, the whole environment
    std::string input;
};

ChildResult run_child(const ChildRequest& request);

// Starts a child in the background with its output streams sent to files; `wait_child` reaps it.
struct BackgroundChild {
    int pid = -1;
};
BackgroundChild start_child(const ChildRequest& request, const std::string& out_path, const std::string& err_path);
int wait_child(BackgroundChild& child);

}  // namespace gvf::testing
