#include "discovery/candidate_selection.hpp"

#include "commands/fatal.hpp"
#include "commands/git.hpp"
#include "commands/output.hpp"
#include "discovery/extensions.hpp"
#include "discovery/formatter.hpp"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace gvf::discovery {

void cd_to_toplevel()
{
    std::string toplevel = commands::show_toplevel();
    if (chdir(toplevel.c_str()) != 0) {
        commands::die("cannot change to " + toplevel + ": " + std::strerror(errno));
    }
}

namespace {

void filter_symlinks(ChangedLines& changed_lines)
{
    changed_lines.remove_if([](const std::string& name) {
        struct stat status;
        return lstat(name.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
    });
}

void filter_ignored_files(ChangedLines& changed_lines, const std::string& binary)
{
    std::unordered_set<std::string> ignored = list_ignored_files(binary, changed_lines.names());
    if (!ignored.empty()) {
        changed_lines.remove_if([&](const std::string& name) { return ignored.count(name) != 0; });
    }
}

}  // namespace

bool select_candidates(ChangedLines& changed_lines, const std::string& extensions, const std::string& binary,
                       int verbosity)
{
    std::vector<std::string> before;
    if (verbosity >= 1) {
        before = changed_lines.names();
    }
    filter_by_extension(changed_lines, allowed_extensions(extensions));
    filter_symlinks(changed_lines);
    filter_ignored_files(changed_lines, binary);

    if (verbosity >= 1) {
        bool header_written = false;
        for (const std::string& name : before) {
            if (!changed_lines.contains(name)) {
                if (!header_written) {
                    commands::write_line(
                        "Ignoring the following files (wrong extension, symlink, or ignored by varn-format):");
                    header_written = true;
                }
                commands::write_line("    " + name);
            }
        }
        if (!changed_lines.empty()) {
            commands::write_line("Running varn-format on the following files:");
            for (const FileRanges& entry : changed_lines) {
                commands::write_line("    " + entry.file);
            }
        }
    }
    if (changed_lines.empty()) {
        if (verbosity >= 0) {
            commands::write_line("no modified files to format");
        }
        return false;
    }
    return true;
}

}  // namespace gvf::discovery
