# Which system calls src/commands/portability.cpp may use: the system's own close-on-exec
# forms and file calls where it has them, else (or with GVF_FORCE_POSIX, so that CI builds and tests that
# path on Linux too) the POSIX calls plus fcntl.
option(GVF_FORCE_POSIX "Use only the POSIX forms of the system calls, even where better ones exist" OFF)

include(CheckCXXSymbolExists)
set(gvf_portability_definitions "")
if(NOT GVF_FORCE_POSIX)
  # glibc declares both only for _GNU_SOURCE; C++ compilers on it define that anyway.
  set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
  check_cxx_symbol_exists(pipe2 unistd.h GVF_HAVE_PIPE2)
  check_cxx_symbol_exists(mkostemp stdlib.h GVF_HAVE_MKOSTEMP)
  # For replacing working-tree files: the swap of two names, extended attributes (POSIX ACLs
  # among them), the immutable and append-only flags, and the mount a file lies on.
  check_cxx_symbol_exists(renameat2 stdio.h GVF_HAVE_RENAMEAT2)
  check_cxx_symbol_exists(flistxattr sys/xattr.h GVF_HAVE_XATTR)
  check_cxx_symbol_exists(FS_IOC_GETFLAGS "sys/ioctl.h;linux/fs.h" GVF_HAVE_FS_FLAGS)
  check_cxx_symbol_exists(STATX_MNT_ID "fcntl.h;sys/stat.h" GVF_HAVE_STATX_MOUNT)
  unset(CMAKE_REQUIRED_DEFINITIONS)
  foreach(found GVF_HAVE_PIPE2 GVF_HAVE_MKOSTEMP GVF_HAVE_RENAMEAT2 GVF_HAVE_XATTR GVF_HAVE_FS_FLAGS
                GVF_HAVE_STATX_MOUNT)
    if(${found})
      list(APPEND gvf_portability_definitions ${found})
    endif()
  endforeach()
endif()
set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/commands/portability.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS ${gvf_portability_definitions})
