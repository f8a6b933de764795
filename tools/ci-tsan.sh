#!/usr/bin/env bash
# CI's ThreadSanitizer step: the test programs whose code runs on more than one
# thread (the job pool, the web requests' workers, the word lists built off the
# main thread, the backend's loops, workers and database writer: its tests start
# the tsan-built lexiclaw-backend, which exits with an error on a race), built by
# the tsan preset, every test of them. A race fails the step.
#   tools/ci-tsan.sh
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
programs=(test_engine_core test_engine_web test_game_word test_server_backend lexiclaw-backend)
[ -f build/tsan/build.ninja ] || cmake --preset tsan
cmake --build --preset tsan -j "$jobs" --target "${programs[@]}"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
# Only these programs are built in the tree; ctest lists the others as "_NOT_BUILT".
status=0
ctest --test-dir build/tsan -j "$jobs" --timeout 600 --output-on-failure -E '_NOT_BUILT$' || status=$?
echo "ci-tsan: build and runs took $(($(date +%s) - start)) s"
exit $status
