#!/usr/bin/env bash
# Online matches over a bad network: a relay and headless games in network
# namespaces joined by a bridge. The hosts share one namespace and the guests
# another; each of the two has a wire through a vde wirefilter (150 ± 30 ms each
# way, packets kept in order) and nftables on the bridge drops 2 % of what goes
# into and out of each wire. ROOMS friend rooms play at the same time, MATCHES
# whole matches between them (split evenly, rematches in the same room). Both
# computers play at a quick player's pace (--difficulty) with every powerup on,
# so groups meet, powerups are picked up and items used, and houses fall. Every
# match must finish on both sides with the same winner, the same words, the same
# troop tally, the same items used by each side and the same houses left. Mid-run
# the guests' wire is cut for 5 s, later for longer than the connection's 10 s
# timeout: both times every match must go on and end agreed, and after the long
# cut every guest must get its seat back.
#
#   tests/network/bad-network.sh BUILD_DIR [MATCHES [ROOMS]]   (root; make test-network)
#
# Needs root, network namespaces, /dev/net/tun and the packages it installs; without
# them it says why and exits 0 (LEXICLAW_NETWORK_REQUIRED=1 makes that a failure). Every namespace,
# process and file it made is removed on exit, whatever the outcome; on a failure
# LEXICLAW_NETWORK_KEEP_LOGS=DIR keeps a copy of what the games printed.
set -u

BUILD=${1:-build/release}
MATCHES=${2:-20}
ROOMS=${3:-${LEXICLAW_NETWORK_ROOMS:-5}}
DELAY=${LEXICLAW_NETWORK_DELAY:-150+30U}
LOSS=${LEXICLAW_NETWORK_LOSS:-2}
ROUND=${LEXICLAW_NETWORK_ROUND:-60}
HOUSE=${LEXICLAW_NETWORK_HOUSE:-40}
# A quick player's pace: a word every 2 to 3 s, up to eight from one deal.
DIFFICULTY=${LEXICLAW_NETWORK_DIFFICULTY:-6}
SHORT_CUT=5
LONG_CUT=13
case "$MATCHES$ROOMS" in *[!0-9]*) echo "test-network: MATCHES and ROOMS are whole numbers" >&2; exit 2 ;; esac
[ "$MATCHES" -ge 1 ] && [ "$ROOMS" -ge 1 ] || { echo "test-network: MATCHES and ROOMS start at 1" >&2; exit 2; }
[ "$ROOMS" -le "$MATCHES" ] || ROOMS=$MATCHES
PER_ROOM=$(((MATCHES + ROOMS - 1) / ROOMS))
PLAYED=$((PER_ROOM * ROOMS))
# A match is one round at most plus the start, the summary's wait and the rematch
# handshake over the slow wire; past this budget the run gives up, so a stuck game
# ends the run, not the machine.
BUDGET=$((PER_ROOM * (ROUND + 30) + 120))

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
    command -v "$1" >/dev/null 2>&1 || skip "could not install $2 (for $1)"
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

# A wire: a vde switch with a tap in the games' namespace, one with a tap on the
# bridge, and the wirefilter between their sockets.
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
wire "$NS_A" a 10.77.0.2 || { say "could not build the hosts' wire"; exit 1; }
wire "$NS_B" b 10.77.0.3 || { say "could not build the guests' wire"; exit 1; }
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

# The wire works before any game starts: a few UDP round trips from the hosts' side to the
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
print("round trip hosts - relay: median %.0f ms, %.0f to %.0f ms, %d of 12 back"
      % (statistics.median(rtts), min(rtts), max(rtts), len(rtts)))
' >"$WORK/probe.txt" 2>&1; then
    say "no way through from the hosts to the relay:"; cat "$WORK/probe.txt"; exit 1
fi
say "wire up: $(cat "$WORK/probe.txt")"

# The shipped content with a shorter online round, smaller houses and tiles that
# come again sooner once both players run out of words, so a match takes about a
# minute and often ends with a fallen house.
CONTENT="$WORK/content"
python3 - "$(cd "$(dirname "$0")/../.." && pwd)/data" "$CONTENT" "$ROUND" "$HOUSE" <<'PY' || exit 1
import json, os, shutil, sys
src, dst, round_seconds, house = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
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
level["PlayerMaxHealth"] = house
level["GameTimer"] = round_seconds
level["TileRefreshTime"] = 10
json.dump(level, open(path, "w"), indent=2)
PY
export LEXICLAW_DATA="$CONTENT"

inns "$NS_R" "$RELAY_BIN" --port 0 --player-ttl 40 >"$WORK/relay.log" 2>&1 &
PIDS+=($!)
for _ in $(seq 50); do [ -s "$WORK/relay.log" ] && break; sleep 0.1; done
PORT=$(head -1 "$WORK/relay.log")
case "$PORT" in ''|*[!0-9]*) say "the relay did not start:"; cat "$WORK/relay.log"; exit 1 ;; esac
RELAY="10.77.0.1:$PORT"
say "relay at $RELAY; $ROOMS rooms at once, $PER_ROOM matches each of up to $ROUND s, houses of $HOUSE," \
    "wires $DELAY ms each way, $LOSS % loss each way"

START=$(date +%s)
REMATCHES=$((PER_ROOM - 1))
HOSTS=() GUESTS=()
# One game: its output in NAME.out and NAME.err, its exit status in NAME.rc. The
# status goes through a file because the shell's own memory of a finished child's
# status is lost once the machine has reused its pid, which a busy machine does
# within a run.
play() { # name namespace flags...
    local name=$1 ns=$2
    shift 2
    mkdir -p "$WORK/$name"
    (
        inns "$ns" "$GAME_BIN" --headless --data-dir "$WORK/$name" --relay "$RELAY" --rematch "$REMATCHES" \
            --difficulty "$DIFFICULTY" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" &
        echo $! >"$WORK/$name.pid"
        wait $!
        echo $? >"$WORK/$name.rc"
    ) &
    PIDS+=($!)
    for _ in $(seq 50); do [ -s "$WORK/$name.pid" ] && break; sleep 0.05; done
    GAME_PID=$(cat "$WORK/$name.pid")
    PIDS+=("$GAME_PID")
}
for r in $(seq "$ROOMS"); do
    play "host$r" "$NS_A" --friend-host --seed $((30 + 2 * r))
    HOSTS+=("$GAME_PID")
done
for r in $(seq "$ROOMS"); do
    CODE=""
    for _ in $(seq 300); do
        CODE=$(sed -n 's/^code: \([A-Y]\{4\}\)$/\1/p' "$WORK/host$r.out" | head -1)
        [ -n "$CODE" ] && break
        kill -0 "${HOSTS[$((r - 1))]}" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$CODE" ] || { say "host $r made no room"; cat "$WORK/host$r.out" "$WORK/host$r.err"; exit 1; }
    play "guest$r" "$NS_B" --friend-join "$CODE" --seed $((31 + 2 * r))
    GUESTS+=("$GAME_PID")
done

running() {
    local pid
    for pid in "${HOSTS[@]}" "${GUESTS[@]}"; do kill -0 "$pid" 2>/dev/null && return 0; done
    return 1
}
# The match every room has begun at least (the rooms drift apart as their matches
# end at different times).
least_begun() {
    local r n least=999
    for r in $(seq "$ROOMS"); do
        n=$(grep -c '^match [0-9]*:' "$WORK/guest$r.out" 2>/dev/null)
        [ "${n:-0}" -lt "$least" ] && least=${n:-0}
    done
    echo "$least"
}
mark_cut() { # label: where each guest's output stood when its wire went
    local r
    for r in $(seq "$ROOMS"); do wc -l <"$WORK/guest$r.out" >"$WORK/guest$r.$1"; done
}
elapsed() { echo $(($(date +%s) - START)); }
short_at=1
long_at=$((PER_ROOM >= 2 ? (PER_ROOM + 2) / 2 : 0))
cuts_done=0
while running; do
    if [ "$(elapsed)" -gt "$BUDGET" ]; then say "gave up after $BUDGET s"; break; fi
    begun=$(least_begun)
    # Some seconds into the chosen match of every room, once words are flowing.
    if [ "$cuts_done" = 0 ] && [ "$begun" -ge "$short_at" ]; then
        sleep 20
        say "cutting the guests' wire for $SHORT_CUT s at $(elapsed) s (every room in match $short_at or later)"
        mark_cut cut1
        cut b on; sleep "$SHORT_CUT"; cut b off
        cuts_done=1
    elif [ "$cuts_done" = 1 ] && [ "$long_at" -gt 0 ] && [ "$begun" -ge "$long_at" ]; then
        sleep 10
        say "cutting the guests' wire for $LONG_CUT s at $(elapsed) s (every room in match $long_at or later)"
        mark_cut cut2
        cut b on; sleep "$LONG_CUT"; cut b off
        cuts_done=2
    fi
    sleep 0.5
done
for pid in "${HOSTS[@]}" "${GUESTS[@]}"; do kill "$pid" 2>/dev/null; done
wait_rc() { # name
    for _ in $(seq 50); do [ -s "$WORK/$1.rc" ] && break; sleep 0.1; done
    cat "$WORK/$1.rc" 2>/dev/null || echo "unknown"
}
EXITS=""
for r in $(seq "$ROOMS"); do
    h=$(wait_rc "host$r") g=$(wait_rc "guest$r")
    [ "$h$g" = 00 ] || EXITS="$EXITS room $r: host exit $h, guest exit $g;"
done
TOTAL=$(elapsed)

# Everything the games printed, compared room by room, match by match.
python3 - "$WORK" "$ROOMS" "$PER_ROOM" "$long_at" <<'PY'
import os, re, sys
work, rooms, per_room, long_at = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
KEYS = ("winner", "troops", "items", "houses", "end")

def matches_of(path):
    out, cur = [], None
    lines = open(path, errors="replace").read().splitlines()
    for i, line in enumerate(lines):
        if re.match(r"match \d+:", line):
            cur = {"first": i, "words": {0: [], 1: []}}
            cur.update({k: None for k in KEYS})
            out.append(cur)
        elif cur is None:
            continue
        elif line.startswith("word: player "):
            cur["words"][int(line[13])].append(line)
        else:
            for key in KEYS:
                if line.startswith(key + ": "):
                    cur[key] = line
    return out, lines

def read(path):
    return open(path, errors="replace").read() if os.path.exists(path) else ""

faults, summary = [], []
with_items = fallen = played = 0
for r in range(1, rooms + 1):
    host, _ = matches_of(f"{work}/host{r}.out")
    guest, guest_lines = matches_of(f"{work}/guest{r}.out")
    where = f"room {r}"
    if len(host) != per_room or len(guest) != per_room:
        faults.append(f"{where}: matches begun: host {len(host)}, guest {len(guest)}, wanted {per_room}")
    for n, (h, g) in enumerate(zip(host, guest), 1):
        at = f"{where} match {n}"
        for key in KEYS:
            if h[key] is None or g[key] is None:
                faults.append(f"{at}: no '{key}' line (host {h[key]!r}, guest {g[key]!r})")
            elif h[key] != g[key]:
                faults.append(f"{at}: host '{h[key]}' but guest '{g[key]}'")
        if h["winner"] == "winner: none":
            faults.append(f"{at}: no winner")
        for p in (0, 1):
            if h["words"][p] != g["words"][p]:
                faults.append(f"{at}: player {p}'s words differ: host {len(h['words'][p])}, guest {len(g['words'][p])}")
        if h["end"] and "left" in h["end"]:
            faults.append(f"{at}: taken for a departure: {h['end']}")
        if h["items"] is None or h["houses"] is None:
            continue
        played += 1
        with_items += h["items"] != "items: player 0 none; player 1 none"
        fallen += bool(re.search(r"player [01] 0(;|$)", h["houses"]))
        summary.append(f"  {at}: {h['winner']}; {h['items']}; {h['houses']}")
    # After each cut the host's words still reach the guest.
    for label, mark in (("5 s cut", "cut1"), ("long cut", "cut2")):
        text = read(f"{work}/guest{r}.{mark}").strip()
        if not text:
            continue
        after = [l for l in guest_lines[int(text):] if l.startswith("word: player 0 ")]
        if not after:
            faults.append(f"{where}: after the {label} the guest heard no more of the host's words")
    cut2 = read(f"{work}/guest{r}.cut2").strip()
    if long_at > 0 and cut2:
        if not any(l.startswith("notice: Connection lost") for l in guest_lines[int(cut2):]):
            faults.append(f"{where}: the long cut never showed the guest its connection was lost")
        if "back with the game server" not in read(f"{work}/guest{r}.err"):
            faults.append(f"{where}: after the long cut the guest never got back with the game server")
    elif long_at > 0:
        faults.append(f"{where}: the long cut never came")
print("\n".join(summary))
print(f"  {played} matches agreed: items used in {with_items}, a house fell in {fallen}")
# Matches where nothing but words happened would leave the items untested. Whether a
# match meets a powerup is chance: about two matches in three use an item, so half of
# twenty failed one run in fifteen or so with nothing wrong; a quarter still shows
# items that stopped working.
if played and with_items * 4 < played:
    faults.append(f"items were used in only {with_items} of {played} matches")
if played and fallen == 0:
    faults.append("no house fell in any match")
if faults:
    print("FAULTS:")
    for f in faults:
        print("  " + f)
    sys.exit(1)
PY
VERDICT=$?
say "$PLAYED matches in $ROOMS rooms, $TOTAL s for the run"
if [ "$VERDICT" != 0 ] || [ -n "$EXITS" ]; then
    [ -n "$EXITS" ] && say "games that did not end well:$EXITS"
    say "FAILED; the last lines of each:"
    for f in relay.log; do echo "== $f"; tail -25 "$WORK/$f"; done
    for r in $(seq "$ROOMS"); do
        for f in host$r.out guest$r.out host$r.err guest$r.err; do echo "== $f"; tail -15 "$WORK/$f"; done
    done
    if [ -n "${LEXICLAW_NETWORK_KEEP_LOGS:-}" ]; then
        mkdir -p "$LEXICLAW_NETWORK_KEEP_LOGS" && cp "$WORK"/*.out "$WORK"/*.err "$WORK"/relay.log "$LEXICLAW_NETWORK_KEEP_LOGS"/ &&
            say "every game's output is kept in $LEXICLAW_NETWORK_KEEP_LOGS"
    fi
    exit 1
fi
say "passed: $PLAYED matches agreed over the bad network"
