#!/usr/bin/env bash
# Runs git varn-format over a change of many files (default 100,000) whose names together pass
# the system's limit on one command line, in every mode, and checks each run's result and the
# peak resident memory of the tool itself (bench/rss_probe.cpp) against its target.
#   bash bench/many_files.sh [N]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-100000}
cores=$(nproc 2>/dev/null || echo 2)
build=$PWD/build-bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGVF_BUILD_TESTS=OFF -DGVF_BUILD_BENCH=ON -DGVF_WERROR=OFF >/dev/null
cmake --build "$build" -j "$cores" --target git-varn-format stand_in_varn_format rss_probe >/dev/null
probe=$build/bench/librss_probe.so
rss_limit_kib=$((25 * 1024))

work=$(mktemp -d "${TMPDIR:-/tmp}/git-varn-format-many.XXXXXX")
trap 'rm -rf "$work"' EXIT
. bench/environment.sh
mkdir -p "$work/repo"
cd "$work/repo"
git init -q -b main .
git config gc.auto 0

write_all() {  # $1: the content of every file
    awk -v n="$count" -v text="$1" 'BEGIN {
        for (i = 0; i < n; i++) {
            dir = sprintf("d%03d", i % 1000)
            if (i < 1000) system("mkdir -p " dir)
            file = sprintf("%s/file_with_a_longer_name_%06d.c", dir, i)
            printf "%s", text > file
            close(file)
        }
    }'
}
names_bytes() { git ls-files -z | wc -c; }

# Line 3 changes; lines 1 and 5, two away from it, are what the stand-in's "spill" style also
# edits, and --confine leaves out.
write_all '\tint a;\nint b;\nint c;\nint d;\nint e; \n'
git add -A && git commit -q -m base
base=$(git rev-parse HEAD)
write_all '\tint a;\nint b;\nint c = 1;  \nint d;\nint e; \n'
git add -A && git commit -q -m changed
changed=$(git rev-parse HEAD)
git reset -q --soft "$base"
echo "$count files, their names $(names_bytes) bytes in all; the argument limit is $(getconf ARG_MAX) bytes"

peak_kib=0
check() {  # $1: expected status, then the command
    local expected=$1; shift
    local start=$SECONDS status=0 rss
    : >"$work/rss"
    GVF_BENCH_RSS_FILE=$work/rss LD_PRELOAD=$probe "$@" >"$work/out" 2>"$work/err" || status=$?
    rss=$(cut -d ' ' -f 1 "$work/rss")
    printf '%-50s status %s in %3d s, peak RSS %5.1f MiB\n' "$*" "$status" $((SECONDS - start)) \
        "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')"
    if [ "$status" != "$expected" ]; then
        echo "error: expected status $expected" >&2
        tail -n 5 "$work/err" >&2
        exit 1
    fi
    peak_kib=$((rss > peak_kib ? rss : peak_kib))
}
check 1 git varn-format -j "$cores" --diffstat
check 1 git varn-format -j "$cores" --staged --diffstat
check 1 git varn-format -j "$cores" --diff "$base" "$changed"
# Every file keeps the edit of line 3 and leaves out two: each gets a blob of its own.
check 1 git varn-format -j "$cores" --style=spill --confine --diffstat
check 1 git varn-format -j "$cores" --style=spill --confine
[ "$(grep -c '^    ' "$work/out")" = "$count" ]
last_file=$(git ls-files | tail -n 1)
[ "$(cat "$last_file")" = "$(printf '\tint a;\nint b;\nint c = 1;\nint d;\nint e; ')" ]
git checkout -q -- .
printf 'int a;  \nint b;\nint c;\n' > d000/file_with_a_longer_name_000000.c
check 2 git varn-format -j "$cores"
grep -q "^Please commit, stage, or stash them first.$" "$work/err"
check 1 git varn-format -j "$cores" -f
[ "$(grep -c '^    ' "$work/out")" = "$count" ]
[ "$(cat "$last_file")" = "$(printf '\tint a;\nint b;\nint c = 1;\nint d;\nint e; ')" ]
# Line 3 of every file is formatted now and still changed: what is left is the spilled edits
# alone, and every one is left out.
check 0 git varn-format -j "$cores" --style=spill --confine
grep -q "^varn-format did not modify any files$" "$work/out"
[ ! -e .git/varn-format-index ]
echo "all runs gave the expected results"
peak_mib=$(awk -v k="$peak_kib" 'BEGIN { printf "%.1f", k / 1024 }')
if [ "$peak_kib" -le "$rss_limit_kib" ]; then
    echo "peak RSS of the tool: $peak_mib MiB, within the target of 25 MiB"
else
    echo "peak RSS of the tool: $peak_mib MiB, above the target of 25 MiB"
fi
