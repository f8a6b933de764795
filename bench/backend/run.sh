#!/usr/bin/env bash
# Load on lexiclaw-backend over loopback with wrk: the no-op endpoint as the
# baseline, remote settings, "PlayerSave" writes on SQLite and analytics batches of
# 50 events, each at 64 connections. Prints requests (and events) per second and
# the 99th percentile latency beside the no-op figures of the same run.
#
#   bench/backend/run.sh [build/release/lexiclaw-backend] [seconds per load, default 10]
#
# Rate limits are switched off for the run (they would answer 429 to one address).
# SERVER_CPUS and WRK_CPUS (taskset lists, e.g. 0,1 and 2,3) pin the two sides.
# BACKEND_DB runs it on another database, e.g. BACKEND_DB="$LEXICLAW_TEST_PG" for
# PostgreSQL (the bench's device keeps its account there; use a scratch database).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="${1:-build/release/lexiclaw-backend}"
secs="${2:-10}"
command -v wrk > /dev/null || { echo "wrk is needed: apt-get install wrk" >&2; exit 2; }
[ -x "$bin" ] || { echo "no backend at $bin (cmake --build --preset release)" >&2; exit 2; }

data="$(mktemp -d)"
out="$data/port"
pin_server=(); [ -n "${SERVER_CPUS:-}" ] && pin_server=(taskset -c "$SERVER_CPUS")
pin_wrk=(); [ -n "${WRK_CPUS:-}" ] && pin_wrk=(taskset -c "$WRK_CPUS")
db=(); [ -n "${BACKEND_DB:-}" ] && db=(--db "$BACKEND_DB")
"${pin_server[@]}" "$bin" --port 0 --bind 127.0.0.1 --data-dir "$data/d" --rate-address 0 --rate-entity 0 --threads 96 "${db[@]}" \
    > "$out" 2> "$data/log" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$data"' EXIT
for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.05; done
port="$(head -1 "$out")"
url="http://127.0.0.1:$port"
ticket="$(curl -s -X POST "$url/v1/auth/device" -d '{"deviceId":"bench-device-0123456789abcdef","createAccount":true}' |
    sed -n 's/.*"ticket":"\([0-9a-f]*\)".*/\1/p')"
[ -n "$ticket" ] || { echo "sign-in failed" >&2; exit 1; }
export BENCH_TICKET="$ticket"

run() { # name, path, script-or-empty
    local name="$1" path="$2" script="${3:-}"
    local args=(-t2 -c64 -d"${secs}s" --latency)
    [ -n "$script" ] && args+=(-s "$here/$script")
    local result
    result="$("${pin_wrk[@]}" wrk "${args[@]}" "$url$path")"
    local rps p99
    rps="$(awk '/^Requests\/sec:/ {print $2}' <<< "$result")"
    p99="$(awk '$1 == "99%" {print $2}' <<< "$result")"
    local errors
    errors="$(awk '/Non-2xx|Socket errors/ {print}' <<< "$result" | tr '\n' ' ')"
    printf '%-22s %12s req/s   p99 %-9s %s\n' "$name" "$rps" "$p99" "$errors"
    eval "rps_${name//-/_}=$rps"
}

echo "lexiclaw-backend load, 64 connections, ${secs}s each, server on cpus ${SERVER_CPUS:-all}, wrk on ${WRK_CPUS:-all}, database $([ -n "${BACKEND_DB:-}" ] && echo PostgreSQL || echo SQLite)"
run noop /v1/noop
run remoteconfig /remoteconfig
run playersave-write /v1/objects/PlayerSave put_save.lua
run analytics-50 /v1/analytics/events post_events.lua
awk -v n="$rps_noop" -v r="$rps_remoteconfig" -v w="$rps_playersave_write" -v a="$rps_analytics_50" 'BEGIN {
    printf "remote settings  %5.1f%% of no-op\n", 100 * r / n
    printf "PlayerSave write %5.1f%% of no-op\n", 100 * w / n
    printf "analytics        %5.1f%% of no-op, %.0f events/s\n", 100 * a / n, 50 * a
}'
