/*
 * Works out the mode of a replacement file and puts the old file's properties on it.
 * `permission_bits` is pure arithmetic on the bits; `give` applies owner, attributes and mode in
 * that order, and its failures on the first two go through `note` into counters that `report`
 * turns into warnings. One `PropertyCopier` therefore has to serve all the files that are to share
 * a warning.
 */
#include "outcome/file_properties.hpp"

#include "commands/output.hpp"
#include "commands/portability.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace gvf::outcome {

namespace {

constexpr mode_t k_executable = S_IXUSR | S_IXGRP | S_IXOTH;

}  // namespace

mode_t permission_bits(const mode_t* working, ModeRule rule, mode_t umask_bits)
{
    if (working == nullptr) {
        // With a umask of 022 this gives 0755 or 0644.
        return (rule.entry_executable ? 0777 : 0666) & ~umask_bits;
    }
    mode_t bits = *working & 07777;
    if (rule.keep_working_bits) {
        return bits;
    }
    if (!rule.entry_executable) {
        return bits & ~k_executable;
    }
    if ((bits & k_executable) != 0) {
        return bits;
    }
    // Each read bit moves two places down onto its execute bit: 0640 has 0440 readable, which
    // becomes 0110, so the result is 0750.
    return bits | ((bits & (S_IRUSR | S_IRGRP | S_IROTH)) >> 2);
}

int PropertyCopier::give(int to, const std::string& target, const struct stat& status, mode_t mode)
{
    // The owner first: a change of owner clears setuid and setgid, which the mode then sets.
    uid_t owner = geteuid() == 0 ? status.st_uid : static_cast<uid_t>(-1);
    struct stat now {};
    if (fstat(to, &now) == 0 && (now.st_uid != status.st_uid || now.st_gid != status.st_gid)) {
        if (fchown(to, owner, status.st_gid) != 0) {
            // The call succeeded but, without root, was told to leave the owner alone, so a
            // differing owner is still noted.
            note(m_owner, target, errno);
        } else if (now.st_uid != status.st_uid && owner != status.st_uid) {
            note(m_owner, target, EPERM);
        }
    }
    // Before the mode, since an ACL among the attributes can change the permission bits.
    if (int error = commands::copy_extended_attributes(target.c_str(), to); error != 0) {
        note(m_attributes, target, error);
    }
    return fchmod(to, mode) == 0 ? 0 : errno;
}

void PropertyCopier::note(Missed& missed, std::string_view name, int error)
{
    // Only the first failure keeps its name and error; later ones just count.
    if (missed.count++ == 0) {
        missed.first = name;
        missed.error = error;
    }
}

void PropertyCopier::report() const
{
    auto warn = [](const Missed& missed, std::string_view what) {
        if (missed.count == 0) {
            return;
        }
        std::string others = missed.count == 1 ? ""
                             : missed.count == 2
                                 ? " (and of 1 other file)"
                                 : " (and of " + std::to_string(missed.count - 1) + " other files)";
        commands::write_error_line("warning: cannot keep the " + std::string(what) + " of " +
                                   commands::display_name(missed.first) + others + ": " +
                                   std::strerror(missed.error));
    };
    warn(m_owner, "owner");
    warn(m_attributes, "extended attributes");
}

}  // namespace gvf::outcome
