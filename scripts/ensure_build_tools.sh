# Sourced by the other scripts: makes sure the build tools are there, installing the missing
# Debian packages when run as root, else saying what to install.
gvf_ensure_build_tools() {
    local missing=()
    command -v cmake >/dev/null 2>&1 || missing+=(cmake)
    command -v g++ >/dev/null 2>&1 || missing+=(g++)
    command -v make >/dev/null 2>&1 || missing+=(make)
    command -v git >/dev/null 2>&1 || missing+=(git)
    if [ "${1:-}" = tests ]; then
        # The tests also render the manual page and load the shell completion.
        [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
        command -v groff >/dev/null 2>&1 || missing+=(groff-base)
        command -v man >/dev/null 2>&1 || missing+=(man-db)
        [ -f /usr/share/bash-completion/bash_completion ] || missing+=(bash-completion)
        command -v script >/dev/null 2>&1 || missing+=(bsdutils)
    fi
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "Installing missing packages: ${missing[*]}"
        DEBIAN_FRONTEND=noninteractive apt-get update -q &&
            DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" || {
            echo "error: could not install ${missing[*]}" >&2
            return 1
        }
        return 0
    fi
    echo "error: missing build tools: ${missing[*]}" >&2
    echo "Install them first, for example: sudo apt-get install ${missing[*]}" >&2
    return 1
}
