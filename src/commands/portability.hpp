#pragma once
// The few system calls whose best form is not in POSIX, each behind one function.
//
// Where the build found the system's own call (pipe2, mkostemp) it is used: it sets
// close-on-exec in the same step that makes the descriptor. Elsewhere, or when the build is
// configured with GVF_FORCE_POSIX, the POSIX call is followed by fcntl(FD_CLOEXEC). Children
// may be started on several threads, so no child may start in the gap between the two steps:
// each start holds a `ChildStartGuard`, which the two steps exclude.
//
// The environment is read through `process_environment`, which declares `environ` itself as
// POSIX asks, since not every system's <unistd.h> does.
//
// Replacing working-tree files uses three more: a rename that swaps two names (Linux's
// `renameat2` with RENAME_EXCHANGE), the extended attributes of a file (Linux's `*xattr` calls,
// which carry POSIX ACLs too), and the flags and mount of a file (FS_IOC_GETFLAGS, `statx`'s
// mount id). Without them the swap is refused with ENOSYS, no attribute is copied (or reported
// lost), and only a file on another device counts as a mount point.

#include <string_view>

namespace gvf::commands {

// Held around each start of a child, on any thread: starts share it, and the two steps of a
// descriptor made close-on-exec the POSIX way hold it alone. Where the build has the one-step
// calls it does nothing.
class ChildStartGuard {
public:
    ChildStartGuard();
    ~ChildStartGuard();
    ChildStartGuard(const ChildStartGuard&) = delete;
    ChildStartGuard& operator=(const ChildStartGuard&) = delete;
};

// pipe() with both ends close-on-exec: 0, or -1 with errno set and nothing left open.
int make_cloexec_pipe(int ends[2]);

// mkstemp() with a close-on-exec descriptor: the descriptor, or -1 with errno set and no file
// left behind.
int make_cloexec_temporary_file(char* pattern);

// The process environment, a NULL-terminated array of "NAME=value" entries.
char** process_environment();

// rename(from, to) that keeps the file that `to` named under the name `from`, in one step: 0, or
// -1 with errno set (ENOSYS where the build has no such call, EINVAL where the file system has
// none; nothing has moved then).
int exchange_paths(const char* from, const char* to);

// Copies every extended attribute of the file at `from` (a symbolic link is not followed) to the
// open file `to`, leaving alone those `to` already holds with the same value: 0, or the errno of
// the first that could not be copied (the others are still tried). Where the build has no such
// calls, 0: none can be seen, and none is copied.
int copy_extended_attributes(const char* from, int to);

// Whether the file's own flags forbid replacing it (immutable or append-only); false where the
// build cannot tell.
bool flags_forbid_replacing(const char* path);

// Whether the file at `path` (not followed) is mounted over the directory entry that names it:
// it lies on another mount than `directory`.
bool is_mount_point(const char* path, const char* directory);

// The forms this build uses, for example "pipe2 mkostemp renameat2 xattr fsflags statx" or
// "pipe+fcntl mkstemp+fcntl rename - - stat".
std::string_view system_call_forms();

}  // namespace gvf::commands
