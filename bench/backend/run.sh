#!/usr/bin/env bash
# Load on lexiclaw-backend over loopback with wrk: the no-op endpoint as the
# baseline, remote settings, "PlayerSave" writes and analytics batches of 50
# events, each at 64 connections per node. Prints requests (and events) per second
# and the 99th percentile latency beside the no-op figures of the same run.
#
#   bench/backend/run.sh [build/release/lexiclaw-backend] [seconds per load, default 10]
#
# Two kinds of load, both printed:
#   flat out  each connection sends its next request as soon as the answer is in;
#             this finds the most a node serves, and its p99 is then set by the
#             queue that 64 connections make (Little's law: 64 / rate on average).
#   at goal   the same connections paced to the goal rates (remote settings
#             20,000/s, writes 3,000/s, 1,000 analytics batches/s = 50,000 events/s,
#             per node), and the no-op at 1,000/s beside them: the p99 a player
#             meets while the node carries that load. Each pause is drawn at random
#             (pace.lua), so the requests arrive spread out as players' do. The
#             mean pause is set from a 2-second probe first; the rate printed is
#             the one reached, which may still fall short of the goal.
#   lockstep  analytics at 1,000 batches/s again, every connection pausing
#             exactly as long: the connections then send together, and the node
#             meets 64 batches (3,200 events) at once every 64 ms. A worst case
#             kept for comparison: wrk's plain fixed pause measured this before.
#
# Rate limits are switched off for the run (they would answer 429 to one address).
# SERVER_CPUS and WRK_CPUS (taskset lists, e.g. 4,5 and 6,7) pin the two sides.
# BACKEND_DB runs it on another database, e.g. BACKEND_DB="$LEXICLAW_TEST_PG" for
# PostgreSQL (the bench's device keeps its account there; use a scratch database).
# NODES=2 starts two backend processes on the same database (PostgreSQL, or one
# SQLite file in a shared data directory) and loads both at once with a wrk of its
# own each; SERVER2_CPUS and WRK2_CPUS pin the second pair. Figures are per node
# and in total. PACED=0 leaves out the runs at the goal rates.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="${1:-build/release/lexiclaw-backend}"
secs="${2:-10}"
nodes="${NODES:-1}"
command -v wrk > /dev/null || { echo "wrk is needed: apt-get install wrk" >&2; exit 2; }
[ -x "$bin" ] || { echo "no backend at $bin (cmake --build --preset release)" >&2; exit 2; }
[ "$nodes" = 1 ] || [ "$nodes" = 2 ] || { echo "NODES is 1 or 2" >&2; exit 2; }

data="$(mktemp -d)"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2> /dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2> /dev/null || true; done
    rm -rf "$data"
}
trap cleanup EXIT
db=(); [ -n "${BACKEND_DB:-}" ] && db=(--db "$BACKEND_DB")
urls=()
start_node() { # index, cpus
    local out="$data/port$1" pin=()
    [ -n "$2" ] && pin=(taskset -c "$2")
    "${pin[@]}" "$bin" --port 0 --bind 127.0.0.1 --data-dir "$data/d" --rate-address 0 --rate-entity 0 "${db[@]}" \
        > "$out" 2> "$data/log$1" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.05; done
    [ -s "$out" ] || { echo "node $1 did not start:" >&2; cat "$data/log$1" >&2; exit 1; }
    urls+=("http://127.0.0.1:$(head -1 "$out")")
}
start_node 1 "${SERVER_CPUS:-}"
[ "$nodes" = 2 ] && start_node 2 "${SERVER2_CPUS:-}"

# 64 players, so writes spread over 64 accounts as a crowd's do (one account
# would make every write wait for the same row on PostgreSQL).
tickets=""
for n in $(seq -w 64); do
    ticket="$(curl -s -X POST "${urls[0]}/v1/auth/device" -d "{\"deviceId\":\"bench-device-$n-0123456789abcdef\",\"createAccount\":true}" |
        sed -n 's/.*"ticket":"\([0-9a-f]*\)".*/\1/p')"
    [ -n "$ticket" ] || { echo "sign-in failed" >&2; exit 1; }
    tickets="$tickets $ticket"
done
export BENCH_TICKETS="$tickets"

# The p99 text wrk prints ("12.34ms", "1.02s", "850.00us") in milliseconds.
to_ms() { awk '{v=$1; if (v ~ /us$/) {sub(/us$/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms$/,"",v)} else if (v ~ /s$/) {sub(/s$/,"",v); v*=1000}; printf "%.2f", v}' <<< "$1"; }

run() { # name, path, script-or-empty, per-node goal rate or empty for flat out
    local name="$1" path="$2" script="${3:-}" goal="${4:-}"
    local args=(-t2 -c64 -d"${secs}s" --latency)
    [ -n "$script" ] && args+=(-s "$here/$script")
    unset BENCH_DELAY_MS
    if [ -n "$goal" ]; then
        # Each connection pauses between answer and next request. The pause that
        # offers the goal rate is 64 / goal less the time a request takes, so a
        # short first run measures that time and the pause is set from it.
        local pause probe
        pause="$(awk -v g="$goal" 'BEGIN {printf "%.3f", 64000 / g}')"
        export BENCH_DELAY_MS="$pause"
        local pin=(); [ -n "${WRK_CPUS:-}" ] && pin=(taskset -c "$WRK_CPUS")
        probe="$(BENCH_RUN="$name-probe-" "${pin[@]}" wrk -t2 -c64 -d2s "${args[@]:3}" "${urls[0]}$path" |
            awk '/^Requests\/sec:/ {print $2}')"
        BENCH_DELAY_MS="$(awk -v g="$goal" -v d="$pause" -v r="$probe" 'BEGIN {
            p = 64000 / g - (64000 / r - d); printf "%.3f", (p > 0) ? p : 0 }')"
        export BENCH_DELAY_MS
    fi
    local i wpids=()
    for i in "${!urls[@]}"; do
        local cpus="${WRK_CPUS:-}"; [ "$i" = 1 ] && cpus="${WRK2_CPUS:-}"
        local pin=(); [ -n "$cpus" ] && pin=(taskset -c "$cpus")
        BENCH_RUN="$name-$i-" "${pin[@]}" wrk "${args[@]}" "${urls[$i]}$path" > "$data/wrk$i" &
        wpids+=($!)
    done
    for p in "${wpids[@]}"; do wait "$p"; done
    local total=0 worst=0
    for i in "${!urls[@]}"; do
        local result rps p99 errors
        result="$(cat "$data/wrk$i")"
        rps="$(awk '/^Requests\/sec:/ {print $2}' <<< "$result")"
        p99="$(to_ms "$(awk '$1 == "99%" {print $2}' <<< "$result")")"
        errors="$(awk '/Non-2xx|Socket errors/ {print}' <<< "$result" | tr '\n' ' ')"
        local label="$name"; [ "$nodes" = 2 ] && label="$name/node$((i + 1))"
        printf '%-28s %12s req/s   p99 %8s ms %s\n' "$label" "$rps" "$p99" "$errors"
        total="$(awk -v a="$total" -v b="$rps" 'BEGIN {print a + b}')"
        worst="$(awk -v a="$worst" -v b="$p99" 'BEGIN {print (b > a) ? b : a}')"
    done
    [ "$nodes" = 2 ] && printf '%-28s %12.2f req/s   p99 %8s ms (worst node)\n' "$name/total" "$total" "$worst"
    eval "rps_${name//-/_}=$total"
}

echo "lexiclaw-backend load, $nodes node(s), 64 connections per node, ${secs}s each," \
    "server on cpus ${SERVER_CPUS:-all}${SERVER2_CPUS:+ and $SERVER2_CPUS}, wrk on ${WRK_CPUS:-all}${WRK2_CPUS:+ and $WRK2_CPUS}," \
    "database $([ -n "${BACKEND_DB:-}" ] && echo PostgreSQL || echo SQLite)"
echo "-- flat out"
run noop /v1/noop
run remoteconfig /remoteconfig paced.lua
run playersave-write /v1/objects/PlayerSave put_save.lua
run analytics-50 /v1/analytics/events post_events.lua
awk -v n="$rps_noop" -v r="$rps_remoteconfig" -v w="$rps_playersave_write" -v a="$rps_analytics_50" 'BEGIN {
    printf "remote settings  %5.1f%% of no-op\n", 100 * r / n
    printf "PlayerSave write %5.1f%% of no-op\n", 100 * w / n
    printf "analytics        %5.1f%% of no-op, %.0f events/s\n", 100 * a / n, 50 * a
}'
if [ "${PACED:-1}" != 0 ]; then
    echo "-- at the goal rates (per node)"
    run noop-at-1000 /v1/noop paced.lua 1000
    run remoteconfig-at-20000 /remoteconfig paced.lua 20000
    run playersave-at-3000 /v1/objects/PlayerSave put_save.lua 3000
    run analytics-at-1000 /v1/analytics/events post_events.lua 1000
    BENCH_PACING=lockstep run analytics-at-1000-lockstep /v1/analytics/events post_events.lua 1000
fi
