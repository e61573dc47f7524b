# Sourced by the other scripts: makes sure the tools are there, installing the missing Debian
# packages when run as root (and apt-get exists), else saying what to install.
#
#   gvf_ensure_build_tools          what building the tool needs
#   gvf_ensure_build_tools tests    that, GoogleTest, and the programs some single tests use
#   gvf_ensure_build_tools libcxx   the tests' tools, clang++ and libc++ (clang, libc++-14-dev)
#
# What the build needs is required: without it the function fails. The programs that only
# some tests use are optional: as root they are installed, otherwise the function names them
# and goes on, and each test that needs one skips, naming its package.

gvf_install_packages() {
    echo "Installing missing packages: $*"
    DEBIAN_FRONTEND=noninteractive apt-get update -q &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@" || {
        echo "error: could not install $*" >&2
        return 1
    }
}

gvf_can_install() {
    [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1
}

# Whether clang++ builds and links a program against libc++.
gvf_have_libcxx() {
    command -v clang++ >/dev/null 2>&1 || return 1
    local scratch
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/gvf-libcxx.XXXXXX") || return 1
    printf '#include <string>\nint main() { return std::string("ok").size() == 2 ? 0 : 1; }\n' >"$scratch/probe.cpp"
    clang++ -std=c++20 -stdlib=libc++ "$scratch/probe.cpp" -o "$scratch/probe" >/dev/null 2>&1 && "$scratch/probe"
    local status=$?
    rm -rf "$scratch"
    return $status
}

gvf_ensure_build_tools() {
    local mode=${1:-build}
    local missing=() optional=()
    command -v cmake >/dev/null 2>&1 || missing+=(cmake)
    command -v g++ >/dev/null 2>&1 || missing+=(g++)
    command -v make >/dev/null 2>&1 || missing+=(make)
    command -v git >/dev/null 2>&1 || missing+=(git)
    if [ "$mode" = tests ] || [ "$mode" = libcxx ]; then
        [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
        # Single tests render the manual page, load the shell completions, drive a terminal,
        # run the pre-commit framework, unpack the Debian package and set ACLs and extended attributes.
        command -v groff >/dev/null 2>&1 || optional+=(groff-base)
        command -v man >/dev/null 2>&1 || optional+=(man-db)
        [ -f /usr/share/bash-completion/bash_completion ] || optional+=(bash-completion)
        command -v script >/dev/null 2>&1 || optional+=(bsdutils)
        command -v zsh >/dev/null 2>&1 || optional+=(zsh)
        command -v pre-commit >/dev/null 2>&1 || optional+=(pre-commit)
        command -v dpkg-deb >/dev/null 2>&1 || optional+=(dpkg)
        # ACL entries and extended attributes that a written file must keep.
        command -v setfacl >/dev/null 2>&1 || optional+=(acl)
        command -v setfattr >/dev/null 2>&1 || optional+=(attr)
    fi
    if [ "$mode" = libcxx ]; then
        # GoogleTest is built from its sources against libc++: Debian's library uses libstdc++.
        [ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
        gvf_have_libcxx || missing+=(clang libc++-14-dev libc++abi-14-dev)
    fi

    if [ ${#missing[@]} -gt 0 ] || [ ${#optional[@]} -gt 0 ]; then
        if gvf_can_install; then
            gvf_install_packages "${missing[@]}" "${optional[@]}" || return 1
            return 0
        fi
    fi
    if [ ${#optional[@]} -gt 0 ]; then
        echo "note: without ${optional[*]}, the tests that need them are skipped" >&2
        echo "To run them too: sudo apt-get install ${optional[*]}" >&2
    fi
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "error: missing build tools: ${missing[*]}" >&2
    echo "Install them first, for example: sudo apt-get install ${missing[*]}" >&2
    return 1
}

# The SARIF validator one test uses comes from the npm registry: as root it is installed (npm
# itself from Debian's package when missing), otherwise named; the test skips without it.
gvf_ensure_npm_tools() {
    command -v sarif-multitool >/dev/null 2>&1 && return 0
    if gvf_can_install; then
        if ! command -v npm >/dev/null 2>&1; then
            gvf_install_packages npm || return 0
        fi
        echo "Installing @microsoft/sarif-multitool from the npm registry"
        npm install -g --no-fund --no-audit @microsoft/sarif-multitool >/dev/null ||
            echo "note: could not install @microsoft/sarif-multitool; the SARIF validation test is skipped" >&2
        return 0
    fi
    echo "note: without sarif-multitool, the SARIF validation test is skipped" >&2
    echo "To run it too: sudo npm install -g @microsoft/sarif-multitool" >&2
}
