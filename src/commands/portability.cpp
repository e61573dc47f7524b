#include "commands/portability.hpp"

#include <cerrno>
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

namespace gvf::commands {

namespace {

[[maybe_unused]] bool set_cloexec(int fd)
{
    int flags = fcntl(fd, F_GETFD);
    return flags >= 0 && fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

[[maybe_unused]] void close_keeping_errno(int fd)
{
    int saved = errno;
    close(fd);
    errno = saved;
}

}  // namespace

int make_cloexec_pipe(int ends[2])
{
#if defined(GVF_HAVE_PIPE2)
    return pipe2(ends, O_CLOEXEC);
#else
    if (pipe(ends) != 0) {
        return -1;
    }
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
    int fd = mkstemp(pattern);
    if (fd >= 0 && !set_cloexec(fd)) {
        close_keeping_errno(fd);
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

std::string_view system_call_forms()
{
    return GVF_PIPE_FORM " " GVF_TEMPORARY_FILE_FORM;
}

}  // namespace gvf::commands
