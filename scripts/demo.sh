#!/usr/bin/env bash
# Builds git-varn-format and runs it on a scratch repository with the stand-in formatter:
# a badly formatted staged edit, shown with --diff, then written into the working tree. The
# scratch repository is kept, and the last lines say where it is and how to remove it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure_build_tools.sh
gvf_ensure_build_tools

cmake -S . -B build-demo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGVF_BUILD_TESTS=OFF >/dev/null
cmake --build build-demo -j "$(nproc 2>/dev/null || echo 2)" --target git-varn-format stand_in_varn_format

root=$(mktemp -d "${TMPDIR:-/tmp}/git-varn-format-demo.XXXXXX")
export HOME="$root/home" GIT_CONFIG_NOSYSTEM=1 GIT_PAGER=cat
tool_path="$PWD/build-demo/bin:$PWD/build-demo/stand-in"
export PATH="$tool_path:$PATH"
mkdir -p "$HOME" "$root/repo"
cd "$root/repo"
git init -q -b main .
git config user.name "Demo User"
git config user.email demo@example.com
printf 'int main(void)\n{\n    return 0;\n}\n' > hello.c
git add hello.c
git commit -q -m "Add hello.c"
printf 'int main(void)\n{\n\tint answer = 42;   \n    return 0;\n}\n' > hello.c
git add hello.c

run() {
    echo
    echo "\$ $*"
    set +e
    "$@"
    echo "(exit status $?)"
    set -e
}
run git varn-format -h
run git varn-format --diff
run git varn-format
run git diff
echo
echo "The scratch repository is kept: $root/repo"
echo "To try more in it, put the demo's build first on PATH:"
echo "    export PATH=\"$tool_path:\$PATH\""
echo "To remove it: rm -rf $root"
