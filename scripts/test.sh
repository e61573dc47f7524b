#!/usr/bin/env bash
# Builds git-varn-format with its tests and runs every test. Each kind of build has a build
# directory of its own, never "build", which the README's install uses.
#   bash scripts/test.sh                    g++, warnings as errors, in "build-test"
#   GVF_SANITIZE=1 bash scripts/test.sh     the same under AddressSanitizer and UBSan, in "build-sanitize"
#   GVF_FORCE_POSIX=1 bash scripts/test.sh  only the POSIX forms of the system calls, in "build-posix"
#   GVF_LIBCXX=1 bash scripts/test.sh       clang++ with libc++ (clang, libc++-14-dev), in "build-libcxx"
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure_build_tools.sh

sanitize=${GVF_SANITIZE:-0}
force_posix=${GVF_FORCE_POSIX:-0}
libcxx=${GVF_LIBCXX:-0}
build_dir=build-test
build_type=RelWithDebInfo
settings=()
if [ "$libcxx" = 1 ]; then
    gvf_ensure_build_tools libcxx
else
    gvf_ensure_build_tools tests
fi
gvf_ensure_npm_tools
if [ "$sanitize" = 1 ]; then
    build_dir=build-sanitize
    build_type=Debug
    settings+=(-DGVF_SANITIZE=ON)
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
elif [ "$force_posix" = 1 ]; then
    build_dir=build-posix
    settings+=(-DGVF_FORCE_POSIX=ON)
elif [ "$libcxx" = 1 ]; then
    build_dir=build-libcxx
    build_type=Release
    # GoogleTest is built from Debian's sources inside the build: its library is built
    # against libstdc++, whose types differ from libc++'s.
    settings+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-stdlib=libc++
               -DCMAKE_EXE_LINKER_FLAGS=-stdlib=libc++ -DCMAKE_MODULE_LINKER_FLAGS=-stdlib=libc++
               -DGVF_GTEST_SOURCE_DIR=/usr/src/googletest)
fi
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" -DGVF_WERROR=ON -DGVF_BUILD_TESTS=ON "${settings[@]}" >/dev/null
cmake --build "$build_dir" -j "$jobs"
status=0
ctest --test-dir "$build_dir" -j "$jobs" --output-on-failure || status=$?

# A skipped test says why right after its "Skipped" line, in the log ctest keeps.
log=$build_dir/Testing/Temporary/LastTest.log
if grep -q ': Skipped$' "$log" 2>/dev/null; then
    echo "Skipped tests and why:"
    awk '/^\[ RUN      \] / { name = $4 } skipped { print "    " name ": " $0; skipped = 0 } /: Skipped$/ { skipped = 1 }' "$log"
fi
exit $status
