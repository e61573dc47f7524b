/*
 * Gives the rest of the tool one set of functions over system calls that differ between systems,
 * with the form of each chosen by the build's macros. Where making a descriptor takes two steps, a
 * lock shared with `ChildStartGuard` keeps child starts out of the gap. The functions for files
 * stand alone and hold no state: they swap two names, copy attributes, and tell whether flags or a
 * mount stand in the way of a replacement.
 */
#include "commands/portability.hpp"

#include <cerrno>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

extern char** environ;

// GVF_HAVE_PIPE2 and GVF_HAVE_MKOSTEMP are defined by the build when the system has the call
// and the POSIX forms are not forced.
#if defined(GVF_HAVE_PIPE2)
#define GVF_PIPE_FORM "pipe2"
#else
#define GVF_PIPE_FORM "pipe+fcntl"
#endif
#if defined(GVF_HAVE_MKOSTEMP)
#define GVF_TEMPORARY_FILE_FORM "mkostemp"
#else
#define GVF_TEMPORARY_FILE_FORM "mkstemp+fcntl"
#endif

#if defined(GVF_HAVE_RENAMEAT2)
#define GVF_EXCHANGE_FORM "renameat2"
#else
#define GVF_EXCHANGE_FORM "rename"
#endif
#if defined(GVF_HAVE_XATTR)
#include <sys/xattr.h>
#define GVF_XATTR_FORM "xattr"
#else
#define GVF_XATTR_FORM "-"
#endif
#if defined(GVF_HAVE_FS_FLAGS)
#include <linux/fs.h>
#include <sys/ioctl.h>
#define GVF_FLAGS_FORM "fsflags"
#else
#define GVF_FLAGS_FORM "-"
#endif
#if defined(GVF_HAVE_STATX_MOUNT)
#define GVF_MOUNT_FORM "statx"
#else
#define GVF_MOUNT_FORM "stat"
#endif

#include <cstdio>
#include <sys/stat.h>
#include <vector>

namespace gvf::commands {

namespace {

[[maybe_unused]] bool set_cloexec(int fd)
{
    int flags = fcntl(fd, F_GETFD);
    // The flags are read first and added to, so that setting close-on-exec drops no other
    // descriptor flag.
    return flags >= 0 && fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

[[maybe_unused]] void close_keeping_errno(int fd)
{
    // `close` may set errno itself, which would hide the failure that led here from the caller.
    int saved = errno;
    close(fd);
    errno = saved;
}

#if !defined(GVF_HAVE_PIPE2) || !defined(GVF_HAVE_MKOSTEMP)
#define GVF_TWO_STEP_DESCRIPTORS
// There as soon as one of the two calls is missing. A child forked between `pipe` and `fcntl`
// would keep a copy of the write end across its exec, and a reader of that pipe would see no end
// of file until that child ended too.
std::shared_mutex g_child_starts;
#endif

}  // namespace

ChildStartGuard::ChildStartGuard()
{
#if defined(GVF_TWO_STEP_DESCRIPTORS)
    g_child_starts.lock_shared();
#endif
}

ChildStartGuard::~ChildStartGuard()
{
#if defined(GVF_TWO_STEP_DESCRIPTORS)
    g_child_starts.unlock_shared();
#endif
}

int make_cloexec_pipe(int ends[2])
{
#if defined(GVF_HAVE_PIPE2)
    return pipe2(ends, O_CLOEXEC);
#else
    std::lock_guard<std::shared_mutex> no_child_starts(g_child_starts);
    if (pipe(ends) != 0) {
        return -1;
    }
    // Both ends are open by now, so a failure on either one closes both; the caller has nothing to
    // clean up.
    if (!set_cloexec(ends[0]) || !set_cloexec(ends[1])) {
        close_keeping_errno(ends[0]);
        close_keeping_errno(ends[1]);
        return -1;
    }
    return 0;
#endif
}

int make_cloexec_temporary_file(char* pattern)
{
#if defined(GVF_HAVE_MKOSTEMP)
    return mkostemp(pattern, O_CLOEXEC);
#else
    std::lock_guard<std::shared_mutex> no_child_starts(g_child_starts);
    int fd = mkstemp(pattern);
    if (fd >= 0 && !set_cloexec(fd)) {
        close_keeping_errno(fd);
        // `mkstemp` has written the chosen name over the X's of `pattern`, so this removes the
        // very file just made.
        unlink(pattern);
        return -1;
    }
    return fd;
#endif
}

char** process_environment()
{
    return environ;
}

int exchange_paths([[maybe_unused]] const char* from, [[maybe_unused]] const char* to)
{
#if defined(GVF_HAVE_RENAMEAT2)
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE);
#else
    errno = ENOSYS;
    return -1;
#endif
}

#if defined(GVF_HAVE_XATTR)
namespace {

// The value of attribute `name` of the file at `path` (or of the open file `fd` when `path` is
// null); nothing when it has none or it cannot be read.
std::optional<std::vector<char>> attribute_value(const char* path, int fd, const char* name, int& error)
{
    // The size is asked for first, then the value is read into a buffer of that size. If the value
    // grew in between, the read fails with ERANGE and both steps are made again; if it shrank, the
    // buffer is cut to what was read.
    for (;;) {
        ssize_t size = path != nullptr ? lgetxattr(path, name, nullptr, 0) : fgetxattr(fd, name, nullptr, 0);
        if (size < 0) {
            error = errno;
            return std::nullopt;
        }
        std::vector<char> value(static_cast<std::size_t>(size));
        ssize_t got = path != nullptr ? lgetxattr(path, name, value.data(), value.size())
                                      : fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return value;
        }
        if (errno != ERANGE) {
            error = errno;
            return std::nullopt;
        }
    }
}

}  // namespace
#endif

int copy_extended_attributes([[maybe_unused]] const char* from, [[maybe_unused]] int to)
{
#if defined(GVF_HAVE_XATTR)
    std::vector<char> names;
    for (;;) {
        ssize_t size = llistxattr(from, nullptr, 0);
        if (size < 0) {
            // A file system without attributes gives the file none to lose.
            return errno == ENOTSUP ? 0 : errno;
        }
        names.resize(static_cast<std::size_t>(size));
        // A size of 0 would make the call report the length needed instead of filling the buffer,
        // so an empty list is not read at all.
        ssize_t got = size == 0 ? 0 : llistxattr(from, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            return errno;
        }
    }
    int first_error = 0;
    // The list is a run of names, each ended by a NUL. For "user.a" and "user.b" it holds 14
    // bytes: the names start at 0 and 7, and the loop ends when `start` reaches 14.
    for (std::size_t start = 0; start < names.size();) {
        const char* name = names.data() + start;
        std::size_t length = std::char_traits<char>::length(name);
        start += length + 1;
        int error = 0;
        std::optional<std::vector<char>> value = attribute_value(from, -1, name, error);
        int ignored = 0;
        // Setting an attribute can need a privilege the tool lacks, so one that `to` already holds
        // with an equal value is not set again. One that cannot be read from `to` counts as
        // different, and its error is dropped.
        if (value && attribute_value(nullptr, to, name, ignored) == value) {
            continue;
        }
        if (!value || fsetxattr(to, name, value->data(), value->size(), 0) != 0) {
            error = value ? errno : error;
            // ENODATA means the attribute went away after the names were listed, so there was
            // nothing left to copy. Of the other errors the first is kept, and the loop goes on to
            // the next name.
            if (first_error == 0 && error != ENODATA) {
                first_error = error;
            }
        }
    }
    return first_error;
#else
    // Without the calls no attribute can be seen, so none is known to be lost.
    return 0;
#endif
}

bool flags_forbid_replacing([[maybe_unused]] const char* path)
{
#if defined(GVF_HAVE_FS_FLAGS)
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, and O_NOFOLLOW
    // makes it fail on a symbolic link. A file that cannot be opened gives false, as does one
    // whose file system does not answer the flags call.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    bool known = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    close_keeping_errno(fd);
    return known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
#else
    return false;
#endif
}

bool is_mount_point(const char* path, const char* directory)
{
#if defined(GVF_HAVE_STATX_MOUNT)
    // A file bind-mounted from the same file system has the device of its directory.
    struct statx file_mount {};
    struct statx parent_mount {};
    // The kernel sets the bit in `stx_mask` only when it filled in the mount id. When either id is
    // missing, or a call fails, the device comparison below decides.
    if (statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &file_mount) == 0 &&
        statx(AT_FDCWD, directory, 0, STATX_MNT_ID, &parent_mount) == 0 &&
        (file_mount.stx_mask & STATX_MNT_ID) != 0 && (parent_mount.stx_mask & STATX_MNT_ID) != 0) {
        return file_mount.stx_mnt_id != parent_mount.stx_mnt_id;
    }
#endif
    struct stat file {};
    struct stat parent {};
    // When either path cannot be examined the answer is false, so false does not prove that the
    // file exists.
    return lstat(path, &file) == 0 && stat(directory, &parent) == 0 && file.st_dev != parent.st_dev;
}

std::string_view system_call_forms()
{
    // Adjacent literals are joined at compile time, so the view refers to static storage and stays
    // valid for the whole run.
    return GVF_PIPE_FORM " " GVF_TEMPORARY_FILE_FORM " " GVF_EXCHANGE_FORM " " GVF_XATTR_FORM " " GVF_FLAGS_FORM
                         " " GVF_MOUNT_FORM;
}

}  // namespace gvf::commands
