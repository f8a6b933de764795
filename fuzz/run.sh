#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for SECONDS (default
# $FUZZ_SECONDS, else 60) from its corpus in fuzz/corpus/<target>/. New inputs a
# run finds go to build/fuzz/corpus/<target>/ (the tree's corpus is only read);
# an input that breaks a target is written to build/fuzz/crashes/ and named at the
# end. Exit status 1 when any target broke. FUZZ_JOBS runs that many targets at
# once (default 1). FUZZ_BUILD_DIR names a tree that has
# the fuzz targets built already (CI's clang-debug tree) instead of build/fuzz.
#   fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-60}}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(codec sqlfilter relay backend save level comic)
jobs=${FUZZ_BUILD_JOBS:-3}

if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ is missing; install the packages in deps/debian-packages.txt (make deps)" >&2
    exit 2
fi
build=${FUZZ_BUILD_DIR:-build/fuzz}
if [ -z "${FUZZ_BUILD_DIR:-}" ]; then
    [ -f build/fuzz/build.ninja ] || cmake --preset fuzz
    cmake --build --preset fuzz -j "$jobs"
fi

mkdir -p "$build/crashes"
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Each target is one process on one core: with FUZZ_JOBS cores they run that many
# at a time, and each still gets its SECONDS of a whole core.
parallel=${FUZZ_JOBS:-1}
for t in "${targets[@]}"; do
    if [ ! -x "$build/fuzz/fuzz_$t" ]; then
        echo "fuzz: no target named '$t'" >&2
        exit 2
    fi
done
declare -A pids=()
run_one() {
    local t=$1
    mkdir -p "$build/corpus/$t" "fuzz/corpus/$t"
    "$build/fuzz/fuzz_$t" "$build/corpus/$t" "fuzz/corpus/$t" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$build/crashes/$t-" \
        >"$build/$t.log" 2>&1
}
broken=()
report() {
    local t=$1 status=$2
    echo "== fuzz_$t for ${seconds}s"
    if [ "$status" -ne 0 ]; then
        broken+=("$t")
        grep -aE "ERROR|SUMMARY|check failed|Test unit written" "$build/$t.log" | head -20 || true
    fi
    grep -aE "^stat::number_of_executed_units|^Done" "$build/$t.log" | tr '\n' ' ' || true
    echo
}
running=()
for t in "${targets[@]}"; do
    run_one "$t" &
    pids[$t]=$!
    running+=("$t")
    if [ ${#running[@]} -ge "$parallel" ]; then
        first=${running[0]}
        running=("${running[@]:1}")
        status=0
        wait "${pids[$first]}" || status=$?
        report "$first" "$status"
    fi
done
for t in "${running[@]}"; do
    status=0
    wait "${pids[$t]}" || status=$?
    report "$t" "$status"
done

if [ ${#broken[@]} -gt 0 ]; then
    echo "fuzz: broke: ${broken[*]} (inputs in $build/crashes/, logs in $build/<target>.log)" >&2
    # The input joins the corpus with the fix, so every later run replays it first.
    for f in "$build"/crashes/*; do
        [ -f "$f" ] || continue
        t=${f##*/}
        t=${t%%-*}
        echo "  keep it: cp $f fuzz/corpus/$t/crash-<what it broke>" >&2
    done
    exit 1
fi
echo "fuzz: every target ran ${seconds}s with no failure"
