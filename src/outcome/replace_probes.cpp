/*
 * Tests a target for what would make a rename over it fail or split its hard links. The first
 * obstacle found ends the run through `refuse`.
 */
#include "outcome/replace_probes.hpp"

#include "commands/fatal.hpp"
#include "commands/output.hpp"
#include "commands/portability.hpp"
#include "outcome/temporary_names.hpp"

#include <unistd.h>

namespace gvf::outcome {

bool check_replaceable(const std::string& target, const struct stat& status, bool in_place_if_linked)
{
    auto refuse = [&](std::string_view reason, std::string_view hint = "no file was changed") {
        commands::die("cannot replace " + commands::display_name(target) + ": " + std::string(reason), hint);
    };
    std::string directory(directory_of(target));
    // A bare name has no directory part, so the probes look at the current directory.
    directory = directory.empty() ? "." : directory;
    if (commands::is_mount_point(target.c_str(), directory.c_str())) {
        refuse("it is a mount point");
    }
    if (commands::flags_forbid_replacing(target.c_str())) {
        refuse("it is immutable or append-only");
    }
    // In a sticky directory only root, the file's owner or the directory's owner may rename over a
    // file, so the run is refused only when it is none of these.
    struct stat parent {};
    if (geteuid() != 0 && stat(directory.c_str(), &parent) == 0 && (parent.st_mode & S_ISVTX) != 0 &&
        status.st_uid != geteuid() && parent.st_uid != geteuid()) {
        refuse("it is another user's, in a directory where only they may replace it");
    }
    if (status.st_nlink > 1 && !in_place_if_linked) {
        refuse("it has " + std::to_string(status.st_nlink) + " hard links, which a new file would split",
               "no file was changed; with --force such a file is written in place");
    }
    return status.st_nlink > 1;
}

}  // namespace gvf::outcome
