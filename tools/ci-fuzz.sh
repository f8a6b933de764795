#!/usr/bin/env bash
# CI's fuzz step: builds the fuzz preset (clang, libFuzzer, ASan+UBSan) and runs
# every fuzz target for 30 s from the corpus kept in fuzz/corpus/. Fails when a
# target breaks; the breaking input is in build/fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
FUZZ_BUILD_JOBS=${FUZZ_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)} fuzz/run.sh "${FUZZ_SECONDS:-30}"
echo "ci-fuzz: build and runs took $(($(date +%s) - start)) s"
