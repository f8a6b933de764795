#!/usr/bin/env bash
# Our relay side by side with what a team would pick instead: in one run on
# loopback, lexiclaw-relay and a Colyseus server (bench/colyseus/: a relay room
# of two that hands each message to the other client) get the same rooms of two
# and the same match-like traffic per client (10 RPCs and 30 serialisations a
# second, a ping a second, at the byte sizes the game's messages have), one
# after the other on the same cores. Prints for both: clients held, messages
# forwarded per second, p50/p99 RPC forwarding delay, CPU and memory per 1,000
# clients, and the ratios. Goal: ours >= 10x its throughput per core at a lower p99.
#
#   bench/relay-vs-colyseus.sh [--clients N[,N...]] [--seconds S] [--warmup S]
#       [--server-cores LIST] [--load-cores LIST] [--build DIR] [--nice N]
#   (--help says what each does; bench/colyseus/README.md how the figures are made)
#
# Needs: the release relay and load generator (cmake --preset release &&
# cmake --build --preset release --target lexiclaw-relay lexiclaw-relay-load),
# Node 20 or newer with npm (Debian: apt-get install nodejs npm), taskset and
# setsid (util-linux) and pgrep (procps). The Colyseus packages install into bench/colyseus/node_modules
# from its lock file on the first run (npm ci, from the npm registry).
# Each server runs alone on --server-cores (default 4,5); the load generators on
# --load-cores (default 6-13), so a generator never takes a server's core.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
colyseus="$here/colyseus"
clients=2000
seconds=20
warmup=5
server_cores="4,5"
load_cores="6-13"
build="$root/build/release"
niceness=0
max_clients=20000
max_seconds=300

# Exit status 0 for --help (the text on stdout), 2 for a bad command line.
usage()
{
  local out=2
  [ "${1:-2}" = 0 ] && out=1
  cat >&"$out" <<'EOF'
usage: bench/relay-vs-colyseus.sh [--clients N[,N...]] [--seconds S] [--warmup S]
           [--server-cores LIST] [--load-cores LIST] [--build DIR] [--nice N]
  --clients N[,N...]  clients in N/2 rooms of two, 2 to 20000 (default 2000); a list of
                      up to five counts runs the comparison at each in turn
  --seconds S         seconds of measured traffic, 1 to 300 (default 20)
  --warmup S          seconds of the same traffic before it is measured, 0 to 60 (default 5)
  --server-cores L    the cores each server runs on, in turn (default 4,5)
  --load-cores L      the cores the load generators run on (default 6-13)
  --build DIR         where lexiclaw-relay and lexiclaw-relay-load are (default build/release)
  --nice N            run the servers and generators at niceness N, -20 to 19 (default 0; below 0
                      needs root): on a machine busy with other work, so both servers get their cores
EOF
  exit "${1:-2}"
}

while [ $# -gt 0 ]; do
  [ "$1" = "--help" ] && usage 0
  [ $# -ge 2 ] || usage
  case "$1" in
    --clients) clients="$2" ;;
    --seconds) seconds="$2" ;;
    --warmup) warmup="$2" ;;
    --server-cores) server_cores="$2" ;;
    --load-cores) load_cores="$2" ;;
    --build) build="$2" ;;
    --nice) niceness="$2" ;;
    *) usage ;;
  esac
  shift 2
done

fail()
{
  echo "relay-vs-colyseus: $*" >&2
  exit 2
}

client_list="${clients//,/ }"
[ "$(wc -w <<<"$client_list")" -le 5 ] || fail "--clients takes at most five counts (got $clients)"
for n in $client_list; do
  [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 2 ] && [ "$n" -le "$max_clients" ] ||
    fail "--clients needs counts from 2 to $max_clients (got $n)"
done
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -ge 1 ] && [ "$seconds" -le "$max_seconds" ] ||
  fail "--seconds needs 1 to $max_seconds (got $seconds)"
[[ "$warmup" =~ ^[0-9]+$ ]] && [ "$warmup" -le 60 ] || fail "--warmup needs 0 to 60 (got $warmup)"
[[ "$niceness" =~ ^-?[0-9]+$ ]] && [ "$niceness" -ge -20 ] && [ "$niceness" -le 19 ] ||
  fail "--nice needs -20 to 19 (got $niceness)"

# A core list as taskset takes it ("4,5" or "6-13" or "4-5,9"): the cores it names.
list_cores()
{
  local part
  IFS=',' read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    if [[ "$part" =~ ^([0-9]+)-([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -le "${BASH_REMATCH[2]}" ]; then
      seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
    elif [[ "$part" =~ ^[0-9]+$ ]]; then
      echo "$part"
    else
      return 1
    fi
  done
}
server_core_list="$(list_cores "$server_cores")" || fail "--server-cores: not a core list: $server_cores"
load_core_list="$(list_cores "$load_cores")" || fail "--load-cores: not a core list: $load_cores"
server_ncores="$(wc -w <<<"$server_core_list")"
load_ncores="$(wc -w <<<"$load_core_list")"

missing=()
command -v node >/dev/null || missing+=("node (apt-get install nodejs)")
command -v npm >/dev/null || missing+=("npm (apt-get install npm)")
command -v taskset >/dev/null || missing+=("taskset (apt-get install util-linux)")
command -v timeout >/dev/null || missing+=("timeout (apt-get install coreutils)")
command -v setsid >/dev/null || missing+=("setsid (apt-get install util-linux)")
command -v pgrep >/dev/null || missing+=("pgrep (apt-get install procps)")
[ -x "$build/lexiclaw-relay" ] || missing+=("$build/lexiclaw-relay (cmake --preset release && cmake --build --preset release --target lexiclaw-relay)")
[ -x "$build/lexiclaw-relay-load" ] || missing+=("$build/lexiclaw-relay-load (cmake --build --preset release --target lexiclaw-relay-load)")
if [ ${#missing[@]} -gt 0 ]; then
  echo "relay-vs-colyseus: missing what the run needs:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 2
fi
node_major="$(node -p 'process.versions.node.split(".")[0]')"
[ "$node_major" -ge 20 ] || fail "Node $(node --version) is too old: the Colyseus packages need 20 or newer"
taskset -c "$server_cores" true 2>/dev/null || fail "cannot pin to --server-cores $server_cores on this machine"
taskset -c "$load_cores" true 2>/dev/null || fail "cannot pin to --load-cores $load_cores on this machine"
# nice adds to the niceness the script runs at; a refusal only warns, so check the result.
want_nice=$(($(nice) + niceness))
want_nice=$((want_nice < -20 ? -20 : want_nice > 19 ? 19 : want_nice))
[ "$(nice -n "$niceness" nice 2>/dev/null)" = "$want_nice" ] ||
  fail "cannot run at --nice $niceness (below 0 needs root)"

if ! (cd "$colyseus" && node -e 'require.resolve("@colyseus/core"); require.resolve("colyseus.js")') 2>/dev/null ||
  [ "$colyseus/package-lock.json" -nt "$colyseus/node_modules/.package-lock.json" ]; then
  echo "installing the Colyseus packages into bench/colyseus/node_modules (npm ci)..."
  # Install scripts stay off: the packages are run as a service, never built here.
  if ! (cd "$colyseus" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error) >"/tmp/relay-vs-colyseus-npm.$$.log" 2>&1; then
    tail -n 15 "/tmp/relay-vs-colyseus-npm.$$.log" >&2
    rm -f "/tmp/relay-vs-colyseus-npm.$$.log"
    fail "npm ci failed in $colyseus (is the npm registry reachable?)"
  fi
  rm -f "/tmp/relay-vs-colyseus-npm.$$.log"
fi

scratch="$(mktemp -d /tmp/relay-vs-colyseus.XXXXXX)"
server_pid=""
load_pid=""
stop_pid()
{
  local pid="$1" i
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for i in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup()
{
  stop_pid "$load_pid"
  stop_pid "$server_pid"
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Under the kernel's autogroup scheduling a niceness counts only inside a session, and
# every other session on the machine gets an equal share of a core whatever its
# niceness. So with --nice each server and generator runs in a session of its own
# whose autogroup gets that niceness, which is what makes it count against other work.
session=""
[ "$niceness" -ne 0 ] && session="setsid"
prioritise()
{
  [ "$niceness" -ne 0 ] && [ -w "/proc/$1/autogroup" ] || return 0
  # Only once it has its own session: before that the write would go to this script's group.
  local mine
  mine="$(cut -d' ' -f1 /proc/self/autogroup)"
  for _ in $(seq 40); do
    if [ "$(cut -d' ' -f1 "/proc/$1/autogroup" 2>/dev/null)" != "$mine" ]; then
      echo "$niceness" >"/proc/$1/autogroup" 2>/dev/null || true
      return 0
    fi
    sleep 0.025
  done
  echo "relay-vs-colyseus: process $1 did not get a session of its own; its niceness stays" >&2
}

# Starts a server whose first line is its port; sets server_pid and port.
start_server()
{
  local out="$1"
  shift
  $session taskset -c "$server_cores" nice -n "$niceness" "$@" >"$out" 2>&1 &
  server_pid=$!
  prioritise "$server_pid"
  port=""
  for _ in $(seq 100); do
    port="$(head -n 1 "$out" 2>/dev/null || true)"
    [[ "$port" =~ ^[0-9]+$ ]] && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "relay-vs-colyseus: the server did not start: $*" >&2
  cat "$out" >&2
  exit 1
}

# Busy time of the server cores, whoever used them, and of the server alone, in clock
# ticks, so the run can say how much of those cores the rest of the machine took.
cores_busy_ticks()
{
  awk -v list=" $(echo $server_core_list) " '
    $1 ~ /^cpu[0-9]+$/ && index(list, " " substr($1, 4) " ") { busy += $2 + $3 + $4 + $7 + $8 + $9 }
    END { print busy + 0 }' /proc/stat
}
process_ticks()
{
  awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}
# Datagrams the kernel dropped because a UDP socket's receive buffer was full, on the whole
# machine: ENet resends a dropped reliable packet only after a timeout, so these show as delay.
udp_drops()
{
  awk '$1 == "Udp:" { if (header) { print $(col) + 0; exit } for (i = 2; i <= NF; ++i) if ($i == "RcvbufErrors") col = i; header = 1 }' /proc/net/snmp
}
now_s()
{
  date +%s.%N
}
# Runs the measured load against the server and then prints what else ran on its cores.
run_measured()
{
  local name="$1" b0 p0 t0 u0 b1 p1 t1 u1
  shift
  b0="$(cores_busy_ticks)" p0="$(process_ticks "$server_pid")" t0="$(now_s)" u0="$(udp_drops)"
  run_load "$@"
  b1="$(cores_busy_ticks)" p1="$(process_ticks "$server_pid")" t1="$(now_s)" u1="$(udp_drops)"
  awk -v b="$((b1 - b0))" -v p="$((p1 - p0))" -v t="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" \
    -v hz="$(getconf CLK_TCK)" -v cores="$server_cores" -v n="$server_ncores" -v name="$name" 'BEGIN {
      printf "  cores %s over the measured run (%.0f s): %.2f of %d busy, %.2f of them %s, %.2f everything else\n",
        cores, t, b / hz / t, n, p / hz / t, name, (b - p) / hz / t }'
  echo "  UDP datagrams dropped by full receive buffers meanwhile (whole machine): $((u1 - u0))"
}

rss_mb()
{
  awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status"
}

# A Node generator process runs on one core at most and sleeps when nothing is due; one
# that used nearly all of it may have held the traffic back, and then the figures are the
# generator's, not the server's. (Ours polls its socket without a pause by design, so its
# CPU says nothing of the kind.)
warn_if_generator_bound()
{
  awk -v workers="$2" '/^generator cpu/ {
      match($0, /\([0-9.]+ cores/); used = substr($0, RSTART + 1, RLENGTH - 7)
      if (used >= 0.9 * workers)
        printf "  warning: the generator used %.2f cores for %d processes: it may be what limited this run\n", used, workers
    }' "$1"
}

# Runs a load generator within a bound of time; its output goes to $1.
run_load()
{
  local out="$1" limit="$2"
  shift 2
  timeout --kill-after=5 "$limit" $session taskset -c "$load_cores" nice -n "$niceness" "$@" >"$out" 2>"$out.err" &
  load_pid=$!
  local child
  for _ in $(seq 20); do
    child="$(pgrep -P "$load_pid" | head -n 1 || true)"
    [ -n "$child" ] && break
    sleep 0.05
  done
  [ -n "$child" ] && prioritise "$child"
  local status=0
  wait "$load_pid" || status=$?
  load_pid=""
  if [ "$status" -ne 0 ]; then
    echo "relay-vs-colyseus: the load run failed (status $status): $*" >&2
    tail -n 20 "$out.err" >&2
    exit 1
  fi
  if [ "$(awk '/^clients/ { print $4; exit }' "$out")" = 0 ]; then
    echo "relay-vs-colyseus: no client could connect: $*" >&2
    tail -n 20 "$out.err" >&2
    exit 1
  fi
}

# Ramp-up (up to 30 s), traffic, and the goodbye, with room to spare.
# One comparison at $clients clients: both servers in turn, then the table.
compare()
{
  limit=$((seconds + warmup + 90))
  # Generators sized to the load: a Node process keeps up with about 250 clients on
  # one core, a generator thread of ours with about 2,000; more than needed only adds
  # wake-ups that compete with the server for the machine.
  relay_threads=$(((clients + 1999) / 2000))
  relay_threads=$((relay_threads < 2 ? 2 : relay_threads > load_ncores ? load_ncores : relay_threads))
  node_processes=$(((clients + 249) / 250))
  node_processes=$((node_processes > load_ncores ? load_ncores : node_processes))

  echo "relay-vs-colyseus: $clients clients in $((clients / 2)) rooms of two, ${seconds} s of traffic after a ${warmup} s warm-up"
  echo "  servers on cores $server_cores ($server_ncores), load generators on cores $load_cores, niceness $niceness; $(getconf _NPROCESSORS_ONLN) cores," \
    "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"

  echo "lexiclaw-relay..."
  start_server "$scratch/relay.out" "$build/lexiclaw-relay" --port 0 --bind 127.0.0.1 \
    --max-clients $((clients + 64)) --log-level warn
  relay_idle="$(rss_mb "$server_pid")"
  # The relay warms up on a run of its own (its generator has no warm-up of its own).
  if [ "$warmup" -gt 0 ]; then
    run_load "$scratch/relay-warmup.txt" "$limit" "$build/lexiclaw-relay-load" --relay "127.0.0.1:$port" \
      --clients "$clients" --seconds "$warmup" --threads "$relay_threads"
  fi
  run_measured lexiclaw-relay "$scratch/relay.txt" "$limit" "$build/lexiclaw-relay-load" --relay "127.0.0.1:$port" \
    --clients "$clients" --seconds "$seconds" --threads "$relay_threads" --server-pid "$server_pid" >"$scratch/relay.cores"
  stop_pid "$server_pid"
  server_pid=""
  sed 's/^/  /' "$scratch/relay.txt"
  cat "$scratch/relay.cores"

  read -r rpc_bytes ser_bytes ping_bytes < <(sed -n 's/^message bytes: rpc \([0-9]*\), serialisation \([0-9]*\), ping \([0-9]*\).*/\1 \2 \3/p' "$scratch/relay.txt")
  [ -n "${ping_bytes:-}" ] || fail "the relay load run printed no message sizes"

  echo "Colyseus..."
  start_server "$scratch/colyseus.out" node "$colyseus/server.js" --port 0 --bind 127.0.0.1
  colyseus_idle="$(rss_mb "$server_pid")"
  colyseus_load=(node "$colyseus/load.js" --endpoint "ws://127.0.0.1:$port" --clients "$clients"
    --processes "$node_processes" --rpc-bytes "$rpc_bytes" --serialize-bytes "$ser_bytes" --ping-bytes "$ping_bytes")
  # Its generator warms up inside the run: a fresh Node process needs it as much as the server does.
  run_measured colyseus "$scratch/colyseus.txt" "$limit" "${colyseus_load[@]}" --warmup "$warmup" --seconds "$seconds" \
    --server-pid "$server_pid" >"$scratch/colyseus.cores"
  stop_pid "$server_pid"
  server_pid=""
  sed 's/^/  /' "$scratch/colyseus.txt"
  cat "$scratch/colyseus.cores"
  warn_if_generator_bound "$scratch/colyseus.txt" "$node_processes"

  # Both generators print the same lines; one reader for both.
  figures()
  {
    awk -v seconds="$seconds" -v clients="$clients" -v idle="$2" '
      /^traffic/ {
        match($0, /received [0-9]+/); rpcs = substr($0, RSTART + 9, RLENGTH - 9)
        match($0, /lost [0-9]+/); lost = substr($0, RSTART + 5, RLENGTH - 5)
        match($0, /serialisations received [0-9]+/); ser = substr($0, RSTART + 24, RLENGTH - 24)
      }
      /held at the end/ { match($0, /[0-9]+ (clients )?held/); split(substr($0, RSTART, RLENGTH), h, " "); held = h[1] }
      /^rpc delay/ {
        match($0, /median [0-9.]+/); p50 = substr($0, RSTART + 7, RLENGTH - 7)
        match($0, /p99 [0-9.]+/); p99 = substr($0, RSTART + 4, RLENGTH - 4)
      }
      /^server cpu [0-9]/ {
        match($0, /\([0-9.]+ cores\)/); cores = substr($0, RSTART + 1, RLENGTH - 8)
        match($0, /rss [0-9.]+/); rss = substr($0, RSTART + 4, RLENGTH - 4)
      }
      END {
        mps = (rpcs + ser) / seconds
        k = clients / 1000
        printf "%d %.0f %.3f %s %s %.0f %.4f %.2f %.1f %d\n", held, mps, cores, p50, p99, \
          (cores > 0 ? mps / cores : 0), cores / k, (rss - idle) / k, rss, lost
      }' "$1"
  }
  read -r o_held o_mps o_cores o_p50 o_p99 o_mpc o_cpuk o_memk o_rss o_lost < <(figures "$scratch/relay.txt" "$relay_idle")
  read -r c_held c_mps c_cores c_p50 c_p99 c_mpc c_cpuk c_memk c_rss c_lost < <(figures "$scratch/colyseus.txt" "$colyseus_idle")

  ratio()
  {
    awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "-" }'
  }
  echo
  printf '%-40s %16s %16s %12s\n' "" "lexiclaw-relay" "colyseus" "ratio"
  printf '%-40s %16s %16s %12s\n' "clients held (of $clients)" "$o_held" "$c_held" ""
  printf '%-40s %16s %16s %12s\n' "messages forwarded per second" "$o_mps" "$c_mps" "$(ratio "$o_mps" "$c_mps")"
  printf '%-40s %16s %16s %12s\n' "server cores used" "$o_cores" "$c_cores" "$(ratio "$c_cores" "$o_cores")"
  printf '%-40s %16s %16s %12s\n' "messages per second per core used" "$o_mpc" "$c_mpc" "$(ratio "$o_mpc" "$c_mpc")"
  printf '%-40s %16s %16s %12s\n' "rpc forwarding delay p50 (ms)" "$o_p50" "$c_p50" "$(ratio "$c_p50" "$o_p50")"
  printf '%-40s %16s %16s %12s\n' "rpc forwarding delay p99 (ms)" "$o_p99" "$c_p99" "$(ratio "$c_p99" "$o_p99")"
  printf '%-40s %16s %16s %12s\n' "cpu per 1,000 clients (cores)" "$o_cpuk" "$c_cpuk" "$(ratio "$c_cpuk" "$o_cpuk")"
  printf '%-40s %16s %16s %12s\n' "memory per 1,000 clients (MB over idle)" "$o_memk" "$c_memk" "$(ratio "$c_memk" "$o_memk")"
  printf '%-40s %16s %16s %12s\n' "resident memory under load (MB)" "$o_rss" "$c_rss" "$(ratio "$c_rss" "$o_rss")"
  printf '%-40s %16s %16s %12s\n' "rpcs lost" "$o_lost" "$c_lost" ""
  echo "ratios: messages and throughput are ours over theirs; costs and delays are theirs over ours (above 1 favours ours)."
  echo "idle resident memory before the load: lexiclaw-relay $relay_idle MB, colyseus $colyseus_idle MB."
  throughput_met="$(awk -v a="$o_mpc" -v b="$c_mpc" 'BEGIN { print (b > 0 && a >= 10 * b) ? "met" : "unmet" }')"
  p99_met="$(awk -v a="$o_p99" -v b="$c_p99" 'BEGIN { print (a < b) ? "met" : "unmet" }')"
  echo "goal: throughput per core >= 10x colyseus: $throughput_met ($(ratio "$o_mpc" "$c_mpc")); lower p99: $p99_met ($o_p99 ms against $c_p99 ms)"
}

for clients in $client_list; do
  compare
  echo
done
