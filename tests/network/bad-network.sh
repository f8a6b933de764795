#!/usr/bin/env bash
# Online matches over a bad network: a relay and two headless games, each in a
# network namespace of its own, joined by a bridge. Each game's wire runs through
# a vde wirefilter (150 ± 30 ms each way, packets kept in order) and nftables on
# the bridge drops 2 % of what goes into and out of each game's wire. The two games play MATCHES whole matches
# in one friend room; every one must finish on both with the same winner, the same
# words and the same troop tally. Mid-run the guest's wire is cut for 5 s, later
# for longer than the connection's 10 s timeout: both times the match must go on
# and end agreed, and after the long cut the guest must get its seat back.
#
#   tests/network/bad-network.sh BUILD_DIR [MATCHES]     (root; make test-network)
#
# Needs root, network namespaces and /dev/net/tun; without them it says why and
# exits 0 (LEXICLAW_NETWORK_REQUIRED=1 makes that a failure). Every namespace,
# process and file it made is removed on exit, whatever the outcome.
set -u

BUILD=${1:-build/release}
MATCHES=${2:-20}
DELAY=${LEXICLAW_NETWORK_DELAY:-150+30U}
LOSS=${LEXICLAW_NETWORK_LOSS:-2}
ROUND=${LEXICLAW_NETWORK_ROUND:-25}
SHORT_CUT=5
LONG_CUT=13
# A match is one round at most plus the start, the summary's wait and the rematch
# handshake over the slow wire; past this budget the run gives up, so a stuck game
# ends the run, not the machine.
BUDGET=$((MATCHES * (ROUND + 30) + 120))

say() { echo "test-network: $*"; }
skip() {
    say "skipped: $*"
    if [ "${LEXICLAW_NETWORK_REQUIRED:-0}" = 1 ]; then exit 1; fi
    exit 0
}

GAME_BIN="$BUILD/lexiclaw"
RELAY_BIN="$BUILD/lexiclaw-relay"
[ -x "$GAME_BIN" ] && [ -x "$RELAY_BIN" ] || { say "no $GAME_BIN or $RELAY_BIN; build them first"; exit 1; }
[ "$(id -u)" = 0 ] || skip "needs root for network namespaces"
[ -c /dev/net/tun ] || skip "no /dev/net/tun for the wires' tap devices"

need() { # command package
    command -v "$1" >/dev/null 2>&1 && return 0
    say "installing $2 (for $1)"
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$2" >/dev/null 2>&1 ||
        { apt-get update >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$2" >/dev/null 2>&1; }
    command -v "$1" >/dev/null 2>&1 || { say "could not install $2"; exit 1; }
}
need ip iproute2
need nft nftables
need wirefilter vde2
need vde_switch vde2
need python3 python3

TAG="lxn$$"
NS_BR="$TAG-br" NS_R="$TAG-r" NS_A="$TAG-a" NS_B="$TAG-b"
WORK=$(mktemp -d /tmp/lexiclaw-network.XXXXXX)
PIDS=()

cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    sleep 0.5
    for pid in "${PIDS[@]}"; do kill -9 "$pid" 2>/dev/null; done
    wait 2>/dev/null
    for ns in "$NS_A" "$NS_B" "$NS_R" "$NS_BR"; do ip netns del "$ns" 2>/dev/null; done
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

ip netns add "$NS_BR" 2>/dev/null || skip "this kernel or container does not allow network namespaces"
for ns in "$NS_R" "$NS_A" "$NS_B"; do ip netns add "$ns" || exit 1; done
inns() { local ns=$1; shift; ip netns exec "$ns" "$@"; }
for ns in "$NS_BR" "$NS_R" "$NS_A" "$NS_B"; do inns "$ns" ip link set lo up; done
inns "$NS_BR" ip link add br0 type bridge || exit 1
inns "$NS_BR" ip link set br0 up

# The relay sits on the bridge by a plain veth: the wires of the games are the bad ones.
ip link add "$TAG-r0" type veth peer name "$TAG-r1" || exit 1
ip link set "$TAG-r0" netns "$NS_R"
ip link set "$TAG-r1" netns "$NS_BR"
inns "$NS_R" ip addr add 10.77.0.1/24 dev "$TAG-r0"
inns "$NS_R" ip link set "$TAG-r0" up
inns "$NS_BR" ip link set "$TAG-r1" master br0 up

# A game's wire: a vde switch with a tap in the game's namespace, one with a tap on
# the bridge, and the wirefilter between their sockets.
wire() { # namespace side address
    local ns=$1 side=$2 addr=$3
    inns "$ns" vde_switch -s "$WORK/$side-game.sw" -t tap0 -d -p "$WORK/$side-game.pid" >/dev/null 2>&1 || return 1
    inns "$NS_BR" vde_switch -s "$WORK/$side-br.sw" -t "tap$side" -d -p "$WORK/$side-br.pid" >/dev/null 2>&1 || return 1
    PIDS+=("$(cat "$WORK/$side-game.pid")" "$(cat "$WORK/$side-br.pid")")
    # wirefilter ends when its console input closes: it reads the run's own open fifo.
    wirefilter -v "$WORK/$side-game.sw:$WORK/$side-br.sw" -d "$DELAY" <&3 >"$WORK/$side-wire.log" 2>&1 &
    PIDS+=($!)
    inns "$NS_BR" ip link set "tap$side" master br0 up
    inns "$ns" ip addr add "$addr/24" dev tap0
    inns "$ns" ip link set tap0 up
}
mkfifo "$WORK/console" && exec 3<>"$WORK/console"
wire "$NS_A" a 10.77.0.2 || { say "could not build game A's wire"; exit 1; }
wire "$NS_B" b 10.77.0.3 || { say "could not build game B's wire"; exit 1; }
# The loss and the cuts act on the bridge, as on a real wire: a packet dropped in a
# game's own namespace would fail its send with an error instead of vanishing.
inns "$NS_BR" nft -f - <<NFT || { say "nftables refused the loss rules"; exit 1; }
table bridge lexiclaw_loss {
    chain forward {
        type filter hook forward priority 0; policy accept;
        iifname { "tapa", "tapb" } numgen random mod 100 < $LOSS drop
        oifname { "tapa", "tapb" } numgen random mod 100 < $LOSS drop
    }
}
table bridge lexiclaw_cut {
    chain forward { type filter hook forward priority -10; policy accept; }
}
NFT

cut() { # side on|off
    if [ "$2" = on ]; then
        inns "$NS_BR" nft add rule bridge lexiclaw_cut forward iifname "tap$1" drop
        inns "$NS_BR" nft add rule bridge lexiclaw_cut forward oifname "tap$1" drop
    else
        inns "$NS_BR" nft flush chain bridge lexiclaw_cut forward
    fi
}

# The wire works before any game starts: a few UDP round trips from game A to the
# relay's address and back, which also shows the delay the wires give.
inns "$NS_R" python3 -c '
import socket
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("10.77.0.1", 7))
s.settimeout(20)
try:
    while True:
        data, peer = s.recvfrom(64)
        s.sendto(data, peer)
except socket.timeout:
    pass
' &
PIDS+=($!)
sleep 0.3
if ! inns "$NS_A" python3 -c '
import socket, statistics, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(1.5)
rtts = []
for i in range(12):
    t = time.monotonic()
    s.sendto(b"%d" % i, ("10.77.0.1", 7))
    try:
        while s.recv(64) != b"%d" % i:
            pass
        rtts.append((time.monotonic() - t) * 1000)
    except socket.timeout:
        pass
if len(rtts) < 6:
    sys.exit("only %d of 12 round trips came back" % len(rtts))
print("round trip game A - relay: median %.0f ms, %.0f to %.0f ms, %d of 12 back"
      % (statistics.median(rtts), min(rtts), max(rtts), len(rtts)))
' >"$WORK/probe.txt" 2>&1; then
    say "no way through from game A to the relay:"; cat "$WORK/probe.txt"; exit 1
fi
say "wire up: $(cat "$WORK/probe.txt")"

# The shipped content with a shorter online round, so a match takes seconds.
CONTENT="$WORK/content"
python3 - "$(cd "$(dirname "$0")/../.." && pwd)/data" "$CONTENT" "$ROUND" <<'PY' || exit 1
import json, os, shutil, sys
src, dst, round_seconds = sys.argv[1], sys.argv[2], int(sys.argv[3])
os.makedirs(os.path.join(dst, "levels"))
for name in os.listdir(src):
    if name != "levels":
        os.symlink(os.path.join(src, name), os.path.join(dst, name))
for name in os.listdir(os.path.join(src, "levels")):
    if name != "multiplayer":
        os.symlink(os.path.join(src, "levels", name), os.path.join(dst, "levels", name))
shutil.copytree(os.path.join(src, "levels", "multiplayer"), os.path.join(dst, "levels", "multiplayer"))
path = os.path.join(dst, "levels", "multiplayer", "mp_standard.json")
level = json.load(open(path))
level["PlayerMaxHealth"] = 12
level["GameTimer"] = round_seconds
json.dump(level, open(path, "w"), indent=2)
PY
export LEXICLAW_DATA="$CONTENT"

inns "$NS_R" "$RELAY_BIN" --port 0 --player-ttl 40 >"$WORK/relay.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do [ -s "$WORK/relay.log" ] && break; sleep 0.1; done
PORT=$(head -1 "$WORK/relay.log")
case "$PORT" in ''|*[!0-9]*) say "the relay did not start:"; cat "$WORK/relay.log"; exit 1 ;; esac
RELAY="10.77.0.1:$PORT"
say "relay at $RELAY; $MATCHES matches of up to $ROUND s, wires $DELAY ms each way, $LOSS % loss each way"

START=$(date +%s)
REMATCHES=$((MATCHES - 1))
mkdir -p "$WORK/host" "$WORK/guest"
inns "$NS_A" "$GAME_BIN" --headless --data-dir "$WORK/host" --relay "$RELAY" --friend-host \
    --rematch "$REMATCHES" --seed 31 >"$WORK/host.out" 2>"$WORK/host.err" &
HOST=$!
PIDS+=("$HOST")
CODE=""
for _ in $(seq 300); do
    CODE=$(sed -n 's/^code: \([A-Y]\{4\}\)$/\1/p' "$WORK/host.out" | head -1)
    [ -n "$CODE" ] && break
    kill -0 "$HOST" 2>/dev/null || break
    sleep 0.1
done
[ -n "$CODE" ] || { say "the host made no room"; cat "$WORK/host.out"; exit 1; }
inns "$NS_B" "$GAME_BIN" --headless --data-dir "$WORK/guest" --relay "$RELAY" --friend-join "$CODE" \
    --rematch "$REMATCHES" --seed 32 >"$WORK/guest.out" 2>"$WORK/guest.err" &
GUEST=$!
PIDS+=("$GUEST")

matches_begun() { grep -c '^match [0-9]*:' "$WORK/guest.out" 2>/dev/null || true; }
elapsed() { echo $(($(date +%s) - START)); }
short_at=$((MATCHES > 3 ? 3 : 1))
long_at=$((MATCHES > 6 ? MATCHES / 2 + 2 : 0))
cuts_done=0
while kill -0 "$HOST" 2>/dev/null || kill -0 "$GUEST" 2>/dev/null; do
    if [ "$(elapsed)" -gt "$BUDGET" ]; then say "gave up after $BUDGET s"; break; fi
    begun=$(matches_begun)
    # A few seconds into the chosen matches, once words are flowing.
    if [ "$cuts_done" = 0 ] && [ "$begun" -ge "$short_at" ]; then
        sleep 6
        say "match $begun: cutting the guest's wire for $SHORT_CUT s at $(elapsed) s"
        echo "--- cut $SHORT_CUT s" >>"$WORK/cuts.txt"
        CUT1_LINES=$(wc -l <"$WORK/guest.out")
        cut b on; sleep "$SHORT_CUT"; cut b off
        cuts_done=1
    elif [ "$cuts_done" = 1 ] && [ "$long_at" -gt 0 ] && [ "$begun" -ge "$long_at" ]; then
        sleep 4
        say "match $begun: cutting the guest's wire for $LONG_CUT s at $(elapsed) s"
        CUT2_LINES=$(wc -l <"$WORK/guest.out")
        cut b on; sleep "$LONG_CUT"; cut b off
        cuts_done=2
    fi
    sleep 0.5
done
for pid in "$HOST" "$GUEST"; do kill "$pid" 2>/dev/null; done
wait "$HOST"; HOST_RC=$?
wait "$GUEST"; GUEST_RC=$?
TOTAL=$(elapsed)

# Everything the two games printed, compared match by match.
python3 - "$WORK/host.out" "$WORK/guest.out" "$MATCHES" "${CUT1_LINES:-0}" "${CUT2_LINES:-0}" "$long_at" "$WORK/guest.err" <<'PY'
import re, sys
host_path, guest_path, matches = sys.argv[1], sys.argv[2], int(sys.argv[3])
cut1, cut2, long_at = int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6])
guest_err = sys.argv[7]

def matches_of(path):
    out, cur = [], None
    lines = open(path, errors="replace").read().splitlines()
    for i, line in enumerate(lines):
        if re.match(r"match \d+:", line):
            cur = {"first": i, "words": {0: [], 1: []}, "winner": None, "troops": None, "end": None}
            out.append(cur)
        elif cur is None:
            continue
        elif line.startswith("word: player "):
            cur["words"][int(line[13])].append(line)
        elif line.startswith("winner: "):
            cur["winner"] = line
        elif line.startswith("troops: "):
            cur["troops"] = line
        elif line.startswith("end: "):
            cur["end"] = line
    return out, lines

host, host_lines = matches_of(host_path)
guest, guest_lines = matches_of(guest_path)
faults = []
if len(host) != matches or len(guest) != matches:
    faults.append(f"matches begun: host {len(host)}, guest {len(guest)}, wanted {matches}")
for n, (h, g) in enumerate(zip(host, guest), 1):
    for key in ("winner", "troops", "end"):
        if h[key] is None or g[key] is None:
            faults.append(f"match {n}: no '{key}' line (host {h[key]!r}, guest {g[key]!r})")
        elif h[key] != g[key]:
            faults.append(f"match {n}: host '{h[key]}' but guest '{g[key]}'")
    if h["winner"] == "winner: none":
        faults.append(f"match {n}: no winner")
    for p in (0, 1):
        if h["words"][p] != g["words"][p]:
            faults.append(f"match {n}: player {p}'s words differ: host {len(h['words'][p])}, guest {len(g['words'][p])}")
    if h["end"] and "left" in h["end"]:
        faults.append(f"match {n}: taken for a departure: {h['end']}")
# After each cut the host's words still reach the guest.
for label, at in (("5 s cut", cut1), ("long cut", cut2)):
    if at <= 0:
        continue
    after = [l for l in guest_lines[at:] if l.startswith("word: player 0 ")]
    if not after:
        faults.append(f"after the {label} the guest heard no more of the host's words")
if long_at > 0 and cut2 > 0:
    if not any(l.startswith("notice: Connection lost") for l in guest_lines[cut2:]):
        faults.append("the long cut never showed the guest its connection was lost")
    if "back with the game server" not in open(guest_err, errors="replace").read():
        faults.append("after the long cut the guest never got back with the game server")
for n, h in enumerate(host, 1):
    print(f"  match {n}: {h['winner']}; {h['troops']}")
if faults:
    print("FAULTS:")
    for f in faults:
        print("  " + f)
    sys.exit(1)
PY
VERDICT=$?
say "host exit $HOST_RC, guest exit $GUEST_RC, $TOTAL s for the run"
if [ "$VERDICT" != 0 ] || [ "$HOST_RC" != 0 ] || [ "$GUEST_RC" != 0 ]; then
    say "FAILED; the last lines of each:"
    for f in host.out guest.out relay.log host.err guest.err; do echo "== $f"; tail -25 "$WORK/$f"; done
    exit 1
fi
say "passed: $MATCHES matches agreed over the bad network"
