#!/usr/bin/env bash
# CI's fuzz step: every fuzz target for 30 s from the corpus kept in fuzz/corpus/.
# The targets come from the clang-debug tree, whose libraries already carry the
# fuzzer's coverage hooks beside ASan and UBSan, so CI builds them only once; with
# no such tree it builds the fuzz preset as `make fuzz` does. Fails when a target
# breaks; the breaking input is in <tree>/crashes/. The targets run one per core.
#   tools/ci-fuzz.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
tree=${1:-build/clang-debug}
export FUZZ_JOBS=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}
if [ -f "$tree/build.ninja" ]; then
    cmake --build "$tree" -j "${FUZZ_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target fuzzers
    FUZZ_BUILD_DIR="$tree" fuzz/run.sh "${FUZZ_SECONDS:-30}"
else
    FUZZ_BUILD_JOBS=${FUZZ_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)} fuzz/run.sh "${FUZZ_SECONDS:-30}"
fi
echo "ci-fuzz: build and runs took $(($(date +%s) - start)) s"
