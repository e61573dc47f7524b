#pragma once
// What a replaced working copy keeps of the file it replaces.
//
// A new content is a new file, so everything the old one had besides its bytes is given to it
// before it takes the old one's place: the permission bits (`permission_bits`), the owner and
// group where the run may give them (any as root, else a group of the user's), and the extended
// attributes, POSIX ACLs among them where the system keeps them as such (see
// commands/portability.hpp). A property that cannot be given is no stop: each kind is reported
// once, as a warning naming the first file and counting the others (`report`).

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace gvf::outcome {

// How the executable bits of a new file are decided.
struct ModeRule {
    bool entry_executable = false;  // the entry's mode is 100755
    // Keep the working copy's bits whole (`--merge`, or Git told not to trust file modes);
    // else the executable bits follow the entry.
    bool keep_working_bits = false;
};

// The permission bits (setuid, setgid and sticky included) for a new content of a file whose
// working copy has `working` (nothing: there is none, so a checkout's 0666 or 0777 less `umask`).
// When the entry decides and is executable, a working copy without any executable bit gets one
// wherever it can be read.
mode_t permission_bits(const mode_t* working, ModeRule rule, mode_t umask_bits);

class PropertyCopier {
public:
    // Gives the open new file `to` the owner, group and extended attributes of `target` (as
    // `status` found it) and then `mode`. Only a failure to set the mode is the run's stop.
    // Returns 0, or the errno of setting the mode.
    int give(int to, const std::string& target, const struct stat& status, mode_t mode);

    // Writes a warning for each kind of property that could not be given.
    void report() const;

private:
    struct Missed {
        std::string first;
        std::size_t count = 0;
        int error = 0;
    };
    void note(Missed& missed, std::string_view name, int error);

    Missed m_owner;
    Missed m_attributes;
};

}  // namespace gvf::outcome
