#!/usr/bin/env bash
# Builds git-varn-format with its tests and runs every test.
#   bash scripts/test.sh              warnings as errors, build directory "build"
#   GVF_SANITIZE=1 bash scripts/test.sh   the same under AddressSanitizer and UBSan, in "build-sanitize"
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure_build_tools.sh
gvf_ensure_build_tools tests

sanitize=${GVF_SANITIZE:-0}
build_dir=build
build_type=RelWithDebInfo
if [ "$sanitize" = 1 ]; then
    build_dir=build-sanitize
    build_type=Debug
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" -DGVF_WERROR=ON -DGVF_BUILD_TESTS=ON -DGVF_SANITIZE="$( [ "$sanitize" = 1 ] && echo ON || echo OFF )" >/dev/null
cmake --build "$build_dir" -j "$jobs"
ctest --test-dir "$build_dir" -j "$jobs" --output-on-failure
