#!/usr/bin/env bash
# Benchmarks --each-commit: a branch of 50 commits, each changing 10 files of its own, formatted
# commit by commit, against formatting those 500 files' contents once (the two-commit diff of
# the branch's base and tip). With --same-files every commit changes the same 10 files, one more
# block of each, and the 500 contents formatted once are those versions, each a file of its own
# in a second repository. See bench/README.md.
#
#   bash bench/each_commit.sh [--reps R] [--commits C] [--files-per-commit F] [--same-files] [--keep]
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

reps=5
commits=50
per_commit=10
keep=0
same_files=0
while [ $# -gt 0 ]; do
    case $1 in
    --reps) reps=$2; shift ;;
    --commits) commits=$2; shift ;;
    --files-per-commit) per_commit=$2; shift ;;
    --keep) keep=1 ;;
    --same-files) same_files=1 ;;
    *) echo "usage: bash bench/each_commit.sh [--reps R] [--commits C] [--files-per-commit F] [--same-files] [--keep]" >&2
       exit 2 ;;
    esac
    shift
done

. scripts/ensure_build_tools.sh
gvf_ensure_build_tools build

cores=$(nproc 2>/dev/null || echo 2)
build=$source_dir/build-bench
echo "Building in release mode in $build ..." >&2
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGVF_BUILD_BENCH=ON -DGVF_BUILD_TESTS=OFF -DGVF_WERROR=OFF \
    >/dev/null
cmake --build "$build" -j "$cores" --target git-varn-format stand_in_varn_format make_changes rss_probe >/dev/null
make_changes=$build/bench/make_changes
probe=$build/bench/librss_probe.so

work=$(mktemp -d "${TMPDIR:-/tmp}/git-varn-format-bench.XXXXXX")
if [ "$keep" = 1 ]; then
    echo "Scratch directory (kept): $work" >&2
else
    trap 'rm -rf "$work"' EXIT
fi
. "$source_dir/bench/environment.sh"
errors=$work/stderr.log
: >"$errors"

fail() {
    echo "error: $*" >&2
    tail -n 20 "$errors" >&2 || true
    exit 1
}

repo=$work/repo
files=$((commits * per_commit))
shape=(--files="$files" --lines=120 --blocks=3 --block-lines=3)
mkdir -p "$repo"
# The branch of --same-files: a base of F files of 120 lines, then C commits, commit k giving
# each of them trailing blanks on its lines 2k+1 and 2k+2 too (120 lines make room for 59).
# "once" is a repository of the C*F versions, each as a file of its own changed from its base.
make_same_files_branch() {
    cd "$repo"
    git init -q -b main .
    git config gc.auto 0
    "$make_changes" --root=. --state=base --files="$per_commit" --lines=120 --blocks=3 --block-lines=3
    git add -A
    git commit -q -m base
    git rev-parse HEAD >"$work/base"
    local k
    for k in $(seq 1 "$commits"); do
        git ls-files -z | xargs -0 sed -i "$((2 * k + 1)),$((2 * k + 2))s/\$/  /"
        git commit -q -am "commit $k"
    done
    git rev-parse HEAD >"$work/tip"
    git repack -a -d -q
    local flat=$work/once
    mkdir -p "$flat"
    cd "$flat"
    git init -q -b main .
    git config gc.auto 0
    for k in $(seq 1 "$commits"); do
        mkdir -p "v$k"
        git -C "$repo" archive "$(cat "$work/base")" | tar -x -C "v$k"
    done
    git add -A
    git commit -q -m base
    git rev-parse HEAD >"$work/once_base"
    local k_commit
    k=0
    for k_commit in $(git -C "$repo" rev-list --reverse "$(cat "$work/base")..$(cat "$work/tip")"); do
        k=$((k + 1))
        git -C "$repo" archive "$k_commit" | tar -x -C "v$k"
    done
    git add -A
    git commit -q -m versions
    git rev-parse HEAD >"$work/once_tip"
    git repack -a -d -q
}
# The branch: a base commit of C*F files of 120 lines, then C commits, each giving F files of
# its own 3 blocks of 3 changed lines with trailing blanks.
make_branch() {
    cd "$repo"
    git init -q -b main .
    git config gc.auto 0
    "$make_changes" --root=. --state=base "${shape[@]}"
    git add -A
    git commit -q -m base
    git rev-parse HEAD >"$work/base"
    "$make_changes" --root=. --state=changed "${shape[@]}"
    git ls-files -m >"$work/changed"
    for k in $(seq 0 $((commits - 1))); do
        sed -n "$((k * per_commit + 1)),$(((k + 1) * per_commit))p" "$work/changed" | xargs git add
        git commit -q -m "commit $k"
    done
    git rev-parse HEAD >"$work/tip"
    git repack -a -d -q
}
if [ "$same_files" = 1 ]; then
    (make_same_files_branch) || fail "cannot make the repositories"
    once_dir=$work/once
    once_words=("$(cat "$work/once_base")" "$(cat "$work/once_tip")")
    title="$commits commits of the same $per_commit files ($per_commit files of 120 lines, one more changed block each a commit)"
else
    (make_branch) || fail "cannot make the repository"
    once_dir=$repo
    once_words=("$(cat "$work/base")" "$(cat "$work/tip")")
    title="$commits commits of $per_commit files each ($files files of 120 lines, 3 changed blocks each)"
fi
base=$(cat "$work/base")

timed() {
    local expected=$1
    shift
    local start end status=0
    start=${EPOCHREALTIME//[.,]/}
    "$@" >/dev/null 2>>"$errors" || status=$?
    end=${EPOCHREALTIME//[.,]/}
    [ "$status" = "$expected" ] || fail "\`$*\` exited with $status, expected $expected"
    local micro=$((end - start))
    printf -v elapsed '%d.%06d' $((micro / 1000000)) $((micro % 1000000))
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f\n", m }'
}

# processes STATUS WORDS...: the processes one run (git WORDS) starts below the `git` that
# starts the tool.
processes() {
    local file=$work/count
    rm -f "$file"
    GVF_BENCH_COUNT_FILE=$file LD_PRELOAD=$probe timed "$1" git "${@:2}"
    echo $(($(wc -l <"$file") - 2))
}

cd "$repo"
header="| jobs | formatter | once each (s) | each commit, preview (s) | each commit, rewritten (s) | rewritten / once | target |"
rows=()
for jobs in 1 "$cores"; do
    for style in "" slow; do
        style_word=()
        label="stand-in"
        if [ -n "$style" ]; then
            style_word=(--style="$style")
            label="stand-in, ${VARN_FORMAT_DELAY_MS:-30} ms a file"
        fi
        once=() preview=() rewritten=()
        for _ in $(seq "$reps"); do
            timed 1 git -C "$once_dir" varn-format --jobs="$jobs" "${style_word[@]}" --diff "${once_words[@]}"
            once+=("$elapsed")
            timed 1 git varn-format --jobs="$jobs" "${style_word[@]}" --each-commit --diff "$base"
            preview+=("$elapsed")
            timed 1 git varn-format --jobs="$jobs" "${style_word[@]}" --each-commit "$base"
            rewritten+=("$elapsed")
            git reset -q --keep ORIG_HEAD
        done
        once_s=$(printf '%s\n' "${once[@]}" | median)
        preview_s=$(printf '%s\n' "${preview[@]}" | median)
        rewritten_s=$(printf '%s\n' "${rewritten[@]}" | median)
        ratio=$(awk -v a="$rewritten_s" -v b="$once_s" 'BEGIN { printf "%.2f", a / b }')
        met=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.5 ? "met" : "not met") }')
        rows+=("| $jobs | $label | $once_s | $preview_s | $rewritten_s | $ratio | <= 1.5: $met |")
    done
done
procs_once=$(processes 1 -C "$once_dir" varn-format --jobs=1 --diff "${once_words[@]}")
procs_each=$(processes 1 varn-format --jobs=1 --each-commit "$base")
git reset -q --keep ORIG_HEAD

echo "### --each-commit: $title"
echo
echo "Load average at the start: $(cut -d ' ' -f 1-3 /proc/loadavg 2>/dev/null || echo unknown); $cores cores; median of $reps runs."
echo
echo "$header"
echo "|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo
echo "Processes started, --jobs 1: once each $procs_once, each commit (rewritten) $procs_each."
