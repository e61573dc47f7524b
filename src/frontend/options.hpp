#pragma once
// The options record: one field per command-line option, defaults from Git's configuration.

#include <optional>
#include <string>
#include <vector>

namespace gvf::frontend {

struct Options {
    std::string binary;
    bool binary_configured = false;  // `binary` from the configuration, not the command line
    bool binary_given = false;       // `binary` from the command line
    std::string commit;
    bool commit_configured = false;  // `commit` set by the command line or the configuration
    bool commit_from_setting = false;  // `commit` is varnFormat.commit's
    bool diff = false;
    bool diffstat = false;
    bool confine = false;  // keep only the formatter's edits that touch the changed lines
    std::string extensions;
    bool force = false;
    bool merge = false;
    bool patch = false;
    int quiet = 0;
    bool staged = false;
    std::optional<std::string> style;
    bool untracked = false;        // untracked files are changed files (working tree only)
    bool untracked_given = false;  // by the command line, where the other modes refuse it
    int verbose = 0;
    bool diff_from_common_commit = false;
    bool merge_base = false;
    bool each_commit = false;
    int jobs = 1;
    std::string report;  // the report format's name, or empty for none
    std::optional<std::string> install_hook;  // "check" or "fix": install the pre-commit hook instead
    bool undo = false;  // put back the files the last writing run replaced
    std::vector<std::string> args;

    int verbosity() const { return verbose - quiet; }
};

}  // namespace gvf::frontend
