#!/usr/bin/env bash
# Benchmarks git varn-format against the floor of its child work and prints a table of the
# results with the targets met or not. See bench/README.md.
#
#   bash bench/run.sh [--quick | --only-confine] [--sizes "N..."] [--reps R] [--keep]
#
#   --quick   N = 100 and 1000 only, the slow-formatter case in the working-tree mode only
#             (the full run has it in the working-tree and two-commit modes; the staged mode's
#             pipeline is the two-commit one with another object name), no large repository
#   --sizes   the numbers of changed files to measure (default "100 1000 5000"); the
#             process counts need 100 and 1000, the slow-formatter case and the ratio target 1000
#   --reps R  repetitions of every figure with up to 1000 files, whose median is reported
#             (default 5); the longer figures (5000 files, the slow formatter, the large diff)
#             take at most 3
#   --only-confine  only the case of --confine against the same runs without it
#   --keep    keep the scratch directory with the repositories
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

quick=0
only_confine=0
sizes_word=
reps=5
keep=0
while [ $# -gt 0 ]; do
    case $1 in
    --quick) quick=1 ;;
    --only-confine) only_confine=1 ;;
    --sizes) sizes_word=$2; shift ;;
    --sizes=*) sizes_word=${1#--sizes=} ;;
    --reps) reps=$2; shift ;;
    --reps=*) reps=${1#--reps=} ;;
    --keep) keep=1 ;;
    *) echo "usage: bash bench/run.sh [--quick | --only-confine] [--sizes \"N...\"] [--reps R] [--keep]" >&2; exit 2 ;;
    esac
    shift
done

. scripts/ensure_build_tools.sh
gvf_ensure_build_tools build  # the build tools only, no test framework

cores=$(nproc 2>/dev/null || echo 2)
build=$source_dir/build-bench
echo "Building in release mode in $build ..." >&2
# Warnings stay warnings here: the optimiser of some compilers warns falsely at -O3.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DGVF_BUILD_BENCH=ON -DGVF_BUILD_TESTS=OFF -DGVF_WERROR=OFF \
    >/dev/null
cmake --build "$build" -j "$cores" \
    --target git-varn-format stand_in_varn_format floor_driver make_changes rss_probe >/dev/null

floor_driver=$build/bench/floor_driver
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
    if [ -s "$errors" ]; then
        echo "last lines of standard error:" >&2
        tail -n 20 "$errors" >&2
    fi
    exit 1
}

# make_repo DIR FILES LINES BLOCKS BLOCK_LINES [CHANGED_FILES [WORD]]: a repository whose HEAD
# is the base commit and whose index and working tree hold the changed commit; writes DIR.base,
# DIR.changed, DIR.plan. CHANGED_FILES: only that many of the files change (empty: all);
# WORD: another word for make_changes (--spill-context).
make_repo() {
    local dir=$1
    shift
    local shape=(--files="$1" --lines="$2" --blocks="$3" --block-lines="$4")
    if [ -n "${5:-}" ]; then
        shape+=(--changed-files="$5")
    fi
    if [ -n "${6:-}" ]; then
        shape+=("$6")
    fi
    mkdir -p "$dir"
    (
        cd "$dir"
        git init -q -b main .
        # No automatic gc in the background while measuring; the objects are packed below, as in
        # a repository that has lived a while.
        git config gc.auto 0
        "$make_changes" --root=. --state=base "${shape[@]}"
        git add -A
        git commit -q -m base
        git rev-parse HEAD >"$dir.base"
        "$make_changes" --root=. --state=changed "${shape[@]}" --plan="$dir.plan"
        git add -A
        git commit -q -m changed
        git rev-parse HEAD >"$dir.changed"
        git reset -q --soft "$(cat "$dir.base")"
        git repack -a -d -q
    ) || fail "cannot make the repository $dir"
}

# timed EXPECTED_STATUS COMMAND...: runs the command in the current directory with its output
# thrown away and sets `elapsed` to its wall time in seconds.
timed() {
    local expected=$1
    shift
    local start end status=0
    start=${EPOCHREALTIME//[.,]/}
    "$@" >/dev/null 2>>"$errors" || status=$?
    end=${EPOCHREALTIME//[.,]/}
    [ "$status" = "$expected" ] || fail "\`$*\` exited with $status, expected $expected (in $PWD)"
    # No child here: a counting run would count it.
    local micro=$((end - start))
    printf -v elapsed '%d.%06d' $((micro / 1000000)) $((micro % 1000000))
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f\n", m }'
}

# The words of the tool and of the floor driver for a mode of the repository DIR.
tool_words() {
    local dir=$1 mode=$2
    case $mode in
    worktree) echo "--diff" ;;
    staged) echo "--diff --staged" ;;
    commit) echo "--diff $(cat "$dir.base") $(cat "$dir.changed")" ;;
    esac
}
floor_words() {
    local dir=$1 mode=$2
    case $mode in
    commit) echo "--mode=commit --revision=$(cat "$dir.changed")" ;;
    *) echo "--mode=$mode" ;;
    esac
}
mode_label() {
    case $1 in
    worktree) echo "working tree" ;;
    staged) echo "staged" ;;
    commit) echo "two commits" ;;
    esac
}

# measure DIR MODE JOBS STYLE WITH_FLOOR REPS [FLOOR_HASH [GIT_WORDS]]: sets tool_s, floor_s (or
# "-"), cpu_s (the processor time of the tool process itself) and rss_kib, medians of REPS runs
# (the peak memory: the largest of them), tool and floor runs interleaved. FLOOR_HASH: the floor
# driver's --hash (per-file); GIT_WORDS: words for the `git` that starts the tool (-c settings).
measure() {
    local dir=$1 mode=$2 jobs=$3 style=$4 with_floor=$5 runs=$6 floor_hash=${7:-per-file} git_words=${8:-}
    local words floor jobs_word="--jobs=$jobs" style_word="" rss_file=$work/rss.$$
    words=$(tool_words "$dir" "$mode")
    floor=$(floor_words "$dir" "$mode")
    if [ -n "$style" ]; then
        style_word="--style=$style"
    fi
    local tool_times=() floor_times=()
    : >"$rss_file"
    cd "$dir"
    for _ in $(seq "$runs"); do
        # shellcheck disable=SC2086 # the words are split on purpose
        GVF_BENCH_RSS_FILE=$rss_file LD_PRELOAD=$probe timed 1 git $git_words varn-format $jobs_word $style_word $words
        tool_times+=("$elapsed")
        if [ "$with_floor" = 1 ]; then
            # shellcheck disable=SC2086
            timed 0 "$floor_driver" $floor --jobs="$jobs" --hash="$floor_hash" $style_word "$dir.plan"
            floor_times+=("$elapsed")
        fi
    done
    cd "$work"
    tool_s=$(printf '%s\n' "${tool_times[@]}" | median)
    if [ "$with_floor" = 1 ]; then
        floor_s=$(printf '%s\n' "${floor_times[@]}" | median)
    else
        floor_s=-
    fi
    [ "$(wc -l <"$rss_file")" = "$runs" ] || fail "no peak memory recorded for git varn-format in $dir"
    rss_kib=$(cut -d ' ' -f 1 "$rss_file" | sort -g | tail -n 1)
    cpu_s=$(cut -d ' ' -f 2 "$rss_file" | median)
    rss_kib_all+=("$rss_kib")
}

# count_processes DIR MODE: sets tool_procs and floor_procs, the processes one run starts
# (the tool's count without the `git` that starts it and the tool itself; the floor's without the driver).
count_processes() {
    local dir=$1 mode=$2 file=$work/count.$$ words floor
    words=$(tool_words "$dir" "$mode")
    floor=$(floor_words "$dir" "$mode")
    cd "$dir"
    rm -f "$file"
    # shellcheck disable=SC2086
    GVF_BENCH_COUNT_FILE=$file LD_PRELOAD=$probe timed 1 git varn-format --jobs=1 $words
    tool_procs=$(($(wc -l <"$file") - 2))
    rm -f "$file"
    # shellcheck disable=SC2086
    GVF_BENCH_COUNT_FILE=$file LD_PRELOAD=$probe timed 0 "$floor_driver" $floor "$dir.plan"
    floor_procs=$(($(wc -l <"$file") - 1))
    rm -f "$file"
    cd "$work"
}

# measure_confine DIR MODE JOBS REPS: the style "spill" with and without --confine, in pairs
# run back to back (which of the two goes first alternates); sets plain_s and confined_s
# (medians), pair_ratio (the median of the pairs' ratios, which other load on the machine moves
# less than it moves the times) and rss_kib (the largest peak of the confined runs). JOBS
# "default" gives no --jobs word (one job per online processor).
measure_confine() {
    local dir=$1 mode=$2 jobs=$3 runs=$4 words jobs_words=() rss_file=$work/rss.$$
    words=$(tool_words "$dir" "$mode")
    if [ "$jobs" != default ]; then
        jobs_words=(--jobs="$jobs")
    fi
    local plain_times=() confined_times=() ratios=() plain confined
    : >"$rss_file"
    cd "$dir"
    for run in $(seq "$runs"); do
        # Both runs carry the probe, so that its cost is the same on each side.
        # shellcheck disable=SC2086 # the words are split on purpose
        if [ $((run % 2)) = 1 ]; then
            GVF_BENCH_RSS_FILE=$rss_file.plain LD_PRELOAD=$probe timed 1 git varn-format "${jobs_words[@]}" --style=spill $words
            plain=$elapsed
        fi
        # shellcheck disable=SC2086
        GVF_BENCH_RSS_FILE=$rss_file LD_PRELOAD=$probe timed 1 git varn-format "${jobs_words[@]}" --style=spill --confine $words
        confined=$elapsed
        if [ $((run % 2)) = 0 ]; then
            # shellcheck disable=SC2086
            GVF_BENCH_RSS_FILE=$rss_file.plain LD_PRELOAD=$probe timed 1 git varn-format "${jobs_words[@]}" --style=spill $words
            plain=$elapsed
        fi
        plain_times+=("$plain")
        confined_times+=("$confined")
        ratios+=("$(awk -v a="$confined" -v b="$plain" 'BEGIN { print a / b }')")
    done
    cd "$work"
    plain_s=$(printf '%s\n' "${plain_times[@]}" | median)
    confined_s=$(printf '%s\n' "${confined_times[@]}" | median)
    pair_ratio=$(printf '%s\n' "${ratios[@]}" | median | awk '{ printf "%.2f\n", $1 }')
    rss_kib=$(cut -d ' ' -f 1 "$rss_file" | sort -g | tail -n 1)
    rss_kib_all+=("$rss_kib")
}

# unavoidable_work DIR MODE OLD NEW NAME LINES: what any tool does for the one changed file of
# DIR: the change's diff, the formatter over the file's content, and the diff of the result.
unavoidable_work() {
    local dir=$1 mode=$2 old=$3 new=$4 name=$5 lines=$6 status=0
    if [ "$mode" = staged ]; then
        git diff-index -p -U0 --cached HEAD -- >/dev/null
    else
        git diff-index -p -U0 HEAD -- >/dev/null
    fi
    # shellcheck disable=SC2086 # the --lines words are split on purpose
    varn-format $lines --assume-filename="$name" <"$dir.content" >/dev/null
    git diff --exit-code "$old" "$new" >/dev/null || status=$?
    [ "$status" = 1 ]
}

# index_readers: the commands of one run (in the current directory, WORDS...) that open the
# index, by strace; "-" without strace.
index_readers() {
    local log=$work/openat.$$
    if ! command -v strace >/dev/null; then
        echo "-"
        return
    fi
    rm -f "$log"
    strace -f -qq -e trace=execve,openat -o "$log" "$@" >/dev/null 2>&1 || true
    awk '
        / execve\(/ { if (match($0, /\["[^]]*/)) { words = substr($0, RSTART + 2, RLENGTH - 2); gsub(/", "/, " ", words); gsub(/"/, "", words); name[$1] = words } }
        /openat\(.*\/index", / && !/ENOENT/ { if (!($1 in seen)) { seen[$1] = 1; split(name[$1], w, " "); printf "%s%s %s", sep, w[1], w[2]; sep = ", " } }
    ' "$log"
    rm -f "$log"
}

# small_change DIR MODE REPS: the one-file change of DIR shown by the hook's command (staged) or
# the plain --diff (working tree); sets small_tool_s and small_floor_s (medians, interleaved
# with the unavoidable work), small_procs and small_readers.
small_change() {
    local dir=$1 mode=$2 runs=$3 words verbose old new name lines file=$work/count.$$
    words=$(tool_words "$dir" "$mode")
    cd "$dir"
    # shellcheck disable=SC2086
    verbose=$(git varn-format -v --jobs=1 $words 2>&1 >/dev/null || true)
    old=$(sed -n 's/^old tree: //p' <<<"$verbose")
    new=$(sed -n 's/^new tree: //p' <<<"$verbose")
    [ -n "$old" ] && [ -n "$new" ] || fail "no trees from git varn-format -v $words in $dir"
    IFS=$'\t' read -r name lines <"$dir.plan"
    if [ "$mode" = staged ]; then
        git show ":$name" >"$dir.content"
    else
        cp "$name" "$dir.content"
    fi
    local tool_times=() floor_times=()
    for _ in $(seq "$runs"); do
        # shellcheck disable=SC2086
        timed 1 git varn-format $words
        tool_times+=("$elapsed")
        timed 0 unavoidable_work "$dir" "$mode" "$old" "$new" "$name" "$lines"
        floor_times+=("$elapsed")
    done
    small_tool_s=$(printf '%s\n' "${tool_times[@]}" | median)
    small_floor_s=$(printf '%s\n' "${floor_times[@]}" | median)
    rm -f "$file"
    # shellcheck disable=SC2086
    GVF_BENCH_COUNT_FILE=$file LD_PRELOAD=$probe timed 1 git varn-format $words
    small_procs=$(($(wc -l <"$file") - 2))
    rm -f "$file"
    # shellcheck disable=SC2086
    small_readers=$(index_readers git varn-format $words)
    cd "$work"
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b == "-" || b <= 0) { print "-" } else { printf "%.2f\n", a / b } }'
}
mib() {
    awk -v k="$1" 'BEGIN { printf "%.1f\n", k / 1024 }'
}
verdict() {
    if [ "$1" = 1 ]; then echo "met"; else echo "NOT MET"; fi
}

sizes=(100 1000 5000)
slow_modes=(worktree commit)
if [ "$quick" = 1 ]; then
    sizes=(100 1000)
    slow_modes=(worktree)
fi
if [ -n "$sizes_word" ]; then
    read -r -a sizes <<<"$sizes_word"
fi
if [ "$only_confine" = 1 ]; then
    sizes=()
fi
has_size() {
    local n
    for n in "${sizes[@]}"; do
        [ "$n" = "$1" ] && return 0
    done
    return 1
}
has_size 1000 || slow_modes=()
modes=(worktree staged commit)
rss_kib_all=()
long_reps=$((reps < 3 ? reps : 3))

echo "Making the repositories ..." >&2
for n in "${sizes[@]}"; do
    make_repo "$work/files-$n" "$n" 120 3 3
done
if [ "$only_confine" = 0 ]; then
    make_repo "$work/lines-100k" 4 25500 5 5000
    make_repo "$work/lines-1m" 4 255000 5 50000
fi
if [ "$quick" = 0 ] && [ "$only_confine" = 0 ]; then
    make_repo "$work/large" 100000 12 1 3 200
    make_repo "$work/one-of-100000" 100000 12 1 3 1
fi
if [ "$only_confine" = 0 ]; then
    make_repo "$work/one-of-200" 200 120 3 3 1
fi
make_repo "$work/spill-1000" 1000 120 3 3 "" --spill-context

jobs_list=(1 "$cores")

out=$work/table.md
{
    echo "Machine: $cores cores, $(uname -sr), $(git --version); load average at the start: $(cut -d ' ' -f 1-3 /proc/loadavg)."
    echo "Each figure: median of $reps runs ($long_reps for 5000 files, the large diff and the slow formatter); peak memory: the largest of them."
    echo
    echo "### Changed files (3 changed ranges each)"
    echo
    echo "| files | mode | jobs | tool (s) | floor (s) | tool / floor | tool CPU (s) | tool peak RSS (MiB) |"
    echo "|---:|---|---:|---:|---:|---:|---:|---:|"
} >"$out"

declare -A ratio_at_1000 parallel_ratio_at_1000
for n in "${sizes[@]}"; do
    for mode in "${modes[@]}"; do
        for jobs in "${jobs_list[@]}"; do
            echo "  N = $n, $(mode_label "$mode"), --jobs $jobs ..." >&2
            measure "$work/files-$n" "$mode" "$jobs" "" 1 "$([ "$n" -gt 1000 ] && echo "$long_reps" || echo "$reps")"
            r=$(ratio "$tool_s" "$floor_s")
            if [ "$n" = 1000 ] && [ "$jobs" = 1 ]; then
                ratio_at_1000[$mode]=$r
            elif [ "$n" = 1000 ]; then
                parallel_ratio_at_1000[$mode]=$r
            fi
            echo "| $n | $(mode_label "$mode") | $jobs | $tool_s | $floor_s | $r | $cpu_s | $(mib "$rss_kib") |" >>"$out"
        done
    done
done

{
    echo
    echo "### Processes started by one run (--jobs 1)"
    echo
    echo "| mode | tool, N = 100 | tool, N = 1000 | per file | fixed | floor per file |"
    echo "|---|---:|---:|---:|---:|---:|"
} >>"$out"
count_modes=("${modes[@]}")
if ! has_size 100 || ! has_size 1000; then
    count_modes=()
    echo "| (needs N = 100 and 1000) | | | | | |" >>"$out"
fi
for mode in "${count_modes[@]}"; do
    echo "  process count, $(mode_label "$mode") ..." >&2
    count_processes "$work/files-100" "$mode"
    small=$tool_procs
    count_processes "$work/files-1000" "$mode"
    large=$tool_procs
    per_file=$(awk -v a="$small" -v b="$large" 'BEGIN { printf "%.2f\n", (b - a) / 900 }')
    fixed=$(awk -v a="$small" -v p="$per_file" 'BEGIN { printf "%d\n", a - 100 * p }')
    floor_per_file=$(awk -v f="$floor_procs" 'BEGIN { printf "%.2f\n", f / 1000 }')
    echo "| $(mode_label "$mode") | $small | $large | $per_file | $fixed | $floor_per_file |" >>"$out"
done

{
    echo
    echo "### The small change: one changed file, --diff (working tree) and --staged --diff"
    echo
    echo "Unavoidable work: the change's \`git diff-index -p -U0\`, the formatter over the file, and"
    echo "\`git diff\` of the two trees, run one after the other beside each run of the tool."
    echo
    echo "| files | mode | tool (s) | processes | unavoidable (s) | tool / unavoidable | processes that read the index |"
    echo "|---:|---|---:|---:|---:|---:|---|"
} >>"$out"
declare -A small_ratio small_processes
small_modes=(worktree staged)
if [ "$only_confine" = 1 ]; then
    small_modes=()
fi
small_repos=(one-of-200)
if [ "$quick" = 0 ]; then
    small_repos+=(one-of-100000)
fi
if [ "$only_confine" = 1 ]; then
    small_repos=()
fi
for repo in "${small_repos[@]}"; do
    for mode in worktree staged; do
        echo "  small change, $repo, $(mode_label "$mode") ..." >&2
        small_change "$work/$repo" "$mode" $((reps < 11 ? 11 : reps))
        r=$(ratio "$small_tool_s" "$small_floor_s")
        small_ratio["$repo $mode"]=$r
        small_processes["$repo $mode"]=$small_procs
        echo "| ${repo#one-of-} | $(mode_label "$mode") | $small_tool_s | $small_procs | $small_floor_s | $r | $small_readers |" >>"$out"
    done
done

{
    echo
    echo "### Large diff: 4 files, changed lines in 5 contiguous blocks each, --jobs 1"
    echo
    echo "| changed lines | mode | tool (s) | floor (s) | tool / floor | tool CPU (s) | tool peak RSS (MiB) |"
    echo "|---:|---|---:|---:|---:|---:|---:|"
} >>"$out"
declare -A rss_lines
large_diff_sizes=(100k 1m)
if [ "$only_confine" = 1 ]; then
    large_diff_sizes=()
    echo "| (not measured) | | | | | | |" >>"$out"
fi
for size in "${large_diff_sizes[@]}"; do
    label=$([ "$size" = 1m ] && echo 1,000,000 || echo 100,000)
    # Four files keep at most four pipelines busy, so only the sequential run is shown.
    for mode in "${modes[@]}"; do
        echo "  $label changed lines, $(mode_label "$mode") ..." >&2
        measure "$work/lines-$size" "$mode" 1 "" 1 "$long_reps"
        echo "| $label | $(mode_label "$mode") | $tool_s | $floor_s | $(ratio "$tool_s" "$floor_s") | $cpu_s | $(mib "$rss_kib") |" >>"$out"
        prev=${rss_lines[$size]:-0}
        rss_lines[$size]=$((rss_kib > prev ? rss_kib : prev))
    done
done

{
    echo
    echo "### Writing the blobs: one \`git hash-object\` per file or one for the run, N = 1000"
    echo
    echo "Floor: the floor driver as above (per file), and with \`--hash=batch\` (the formatter writes to a"
    echo "file, one \`git hash-object -w --no-filters --stdin-paths\` for the run hashes it). Tool: as in the"
    echo "table above, and with \`git -c core.autocrlf=true\`, which makes every path one Git converts, so"
    echo "that every file gets its own \`git hash-object --path\`."
    echo
    echo "| mode | jobs | floor, per file (s) | floor, one for the run (s) | tool (s) | tool, every path converted (s) |"
    echo "|---|---:|---:|---:|---:|---:|"
} >>"$out"
if has_size 1000; then
    for mode in worktree staged; do
        for jobs in "${jobs_list[@]}"; do
            echo "  blob writing, $(mode_label "$mode"), --jobs $jobs ..." >&2
            measure "$work/files-1000" "$mode" "$jobs" "" 1 "$long_reps" per-file
            per_file_floor=$floor_s
            plain_tool=$tool_s
            measure "$work/files-1000" "$mode" "$jobs" "" 1 "$long_reps" batch "-c core.autocrlf=true"
            echo "| $(mode_label "$mode") | $jobs | $per_file_floor | $floor_s | $plain_tool | $tool_s |" >>"$out"
        done
    done
else
    echo "| (needs N = 1000) | | | | | |" >>"$out"
fi

large_ratio=
if [ "$quick" = 0 ] && [ "$only_confine" = 0 ]; then
    {
        echo
        echo "### A small change in a large repository: 100,000 files, 200 of them changed and staged, --jobs $cores"
        echo
        echo "| mode | tool (s) | tool / working tree | tool peak RSS (MiB) |"
        echo "|---|---:|---:|---:|"
    } >>"$out"
    echo "  large repository, working tree ..." >&2
    measure "$work/large" worktree "$cores" "" 0 "$long_reps"
    large_worktree=$tool_s
    echo "| working tree | $tool_s | 1.00 | $(mib "$rss_kib") |" >>"$out"
    echo "  large repository, staged ..." >&2
    measure "$work/large" staged "$cores" "" 0 "$long_reps"
    large_ratio=$(ratio "$tool_s" "$large_worktree")
    echo "| staged | $tool_s | $large_ratio | $(mib "$rss_kib") |" >>"$out"
fi

{
    echo
    echo "### Slow formatter (--style=slow, ${VARN_FORMAT_DELAY_MS:-30} ms a file), N = 1000"
    echo
    echo "| mode | --jobs 1 (s) | --jobs $cores (s) | speed-up | peak RSS at --jobs $cores (MiB) |"
    echo "|---|---:|---:|---:|---:|"
} >>"$out"
declare -A speedup
if [ ${#slow_modes[@]} = 0 ]; then
    echo "| (needs N = 1000) | | | | |" >>"$out"
fi
for mode in "${slow_modes[@]}"; do
    echo "  slow formatter, $(mode_label "$mode"), --jobs 1 ..." >&2
    measure "$work/files-1000" "$mode" 1 slow 0 "$long_reps"
    serial=$tool_s
    echo "  slow formatter, $(mode_label "$mode"), --jobs $cores ..." >&2
    measure "$work/files-1000" "$mode" "$cores" slow 0 "$long_reps"
    speedup[$mode]=$(ratio "$serial" "$tool_s")
    echo "| $(mode_label "$mode") | $serial | $tool_s | ${speedup[$mode]} | $(mib "$rss_kib") |" >>"$out"
done

{
    echo
    echo "### Confining the formatting: --style=spill with and without --confine, N = 1000"
    echo
    echo "The spilling style edits two lines outside each of the 3 changed ranges of every file, so"
    echo "every file has edits both kept and left out: each gets a new blob in the confined tree."
    echo
    echo "The ratio is the median of the ratios of pairs of runs made back to back."
    echo
    echo "| mode | jobs | without --confine (s) | with --confine (s) | with / without | peak RSS with (MiB) |"
    echo "|---|---:|---:|---:|---:|---:|"
} >>"$out"
confine_modes=("${modes[@]}")
if [ "$quick" = 1 ]; then
    confine_modes=(worktree)
fi
# The target is a few per cent, so more runs than the other figures take.
confine_reps=$((reps > 9 ? reps : 9))
declare -A confine_ratio
for mode in "${confine_modes[@]}"; do
    for jobs in 1 default; do
        echo "  --confine, $(mode_label "$mode"), --jobs $jobs ..." >&2
        measure_confine "$work/spill-1000" "$mode" "$jobs" "$confine_reps"
        r=$pair_ratio
        confine_ratio["$mode $jobs"]=$r
        label=$([ "$jobs" = default ] && echo "default ($cores)" || echo "$jobs")
        echo "| $(mode_label "$mode") | $label | $plain_s | $confined_s | $r | $(mib "$rss_kib") |" >>"$out"
    done
done

max_rss=$(printf '%s\n' "${rss_kib_all[@]}" | sort -g | tail -n 1)
{
    echo
    echo "### Targets"
    echo
    echo "| target | measured | verdict |"
    echo "|---|---|---|"
    for mode in "${modes[@]}"; do
        limit=$([ "$mode" = worktree ] && echo 1.05 || echo 0.80)
        r=${ratio_at_1000[$mode]:-}
        if [ -n "$r" ]; then
            echo "| --jobs 1, N = 1000, $(mode_label "$mode"): tool / floor at most $limit | $r | $(verdict "$(awk -v r="$r" -v l="$limit" 'BEGIN { print (r <= l) }')") |"
        else
            echo "| --jobs 1, N = 1000, $(mode_label "$mode"): tool / floor at most $limit | N = 1000 not run | not measured |"
        fi
    done
    for mode in "${modes[@]}"; do
        r=${parallel_ratio_at_1000[$mode]:-}
        if [ -n "$r" ]; then
            echo "| --jobs $cores, N = 1000, $(mode_label "$mode"): tool / floor at most 1.25 | $r | $(verdict "$(awk -v r="$r" 'BEGIN { print (r <= 1.25) }')") |"
        fi
    done
    if [ -n "$large_ratio" ]; then
        echo "| 100,000 files, 200 staged: staged / working tree at most 1.20 | $large_ratio | $(verdict "$(awk -v r="$large_ratio" 'BEGIN { print (r <= 1.2) }')") |"
    fi
    for mode in "${small_modes[@]}"; do
        p=${small_processes["one-of-200 $mode"]}
        r=${small_ratio["one-of-200 $mode"]}
        echo "| one of 200 files changed, $(mode_label "$mode"): at most 10 processes | $p | $(verdict "$((p <= 10))") |"
        echo "| one of 200 files changed, $(mode_label "$mode"): at most 2.5 times the unavoidable work | $r | $(verdict "$(awk -v r="$r" 'BEGIN { print (r <= 2.5) }')") |"
    done
    need=$(awk -v c="$cores" 'BEGIN { printf "%.1f\n", 0.85 * c }')
    for mode in "${slow_modes[@]}"; do
        s=${speedup[$mode]}
        echo "| slow formatter, N = 1000, $(mode_label "$mode"): --jobs $cores at least $need × faster than --jobs 1 | $s × | $(verdict "$(awk -v s="$s" -v n="$need" 'BEGIN { print (s >= n) }')") |"
    done
    for mode in "${confine_modes[@]}"; do
        for jobs in 1 default; do
            r=${confine_ratio["$mode $jobs"]}
            echo "| --confine, N = 1000, $(mode_label "$mode"), --jobs $jobs: at most 1.05 times the run without it | $r | $(verdict "$(awk -v r="$r" 'BEGIN { print (r <= 1.05) }')") |"
        done
    done
    echo "| peak RSS in every case above (the 100,000-file target: bench/many_files.sh) | largest $(mib "$max_rss") MiB | - |"
    if [ "$only_confine" = 0 ]; then
        grow=$((rss_lines[1m] - rss_lines[100k]))
        echo "| peak RSS does not grow with the diff (1,000,000 against 100,000 changed lines, within 1 MiB) | $(mib "${rss_lines[100k]}") → $(mib "${rss_lines[1m]}") MiB | $(verdict "$((grow < 1024))") |"
    fi
    echo
    # Every figure is a wall time: other load on the machine shows in it.
    echo "Load average at the end: $(cut -d ' ' -f 1-3 /proc/loadavg)."
} >>"$out"

cp "$out" "$build/bench-results.md"
cat "$out"
echo >&2
echo "(also written to $build/bench-results.md)" >&2
