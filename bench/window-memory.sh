#!/usr/bin/env bash
# The windowed game under Xvfb, measured from outside as a player's machine sees it:
#   - peak resident memory of the menu (VmHWM) after it has been up SETTLE seconds
#     (goal <= 80 MB);
#   - CPU of the idle menu over IDLE seconds, in % of one core (goal <= 2 %). The
#     home screen's cats bob until it has been left alone for ten seconds, so the
#     default SETTLE (15 s) measures the menu at rest; SETTLE=2 IDLE=6 measures it
#     while they still bob.
# Usage: bench/window-memory.sh [build/release/lexiclaw]   (needs Xvfb; not a test)
#   RENDERER=software|accelerated passes --renderer (default: the game's own choice,
#   which under Xvfb is the software renderer). bench/window-matches.sh follows the
#   menu's memory over a run of matches.
set -euo pipefail
game="${1:-build/release/lexiclaw}"
settle="${SETTLE:-15}"
idle="${IDLE:-10}"
command -v Xvfb >/dev/null || { echo "window-memory: Xvfb is not installed (apt-get install xvfb)" >&2; exit 2; }
[ -x "$game" ] || { echo "window-memory: no game at $game (make run builds it)" >&2; exit 2; }

. "$(dirname "$0")/xvfb-session.sh"
start_xvfb_session 720x1280 90

# A player who has already answered the consent question, so the menu is the home screen.
printf '{"QVConsent": "NO", "QVConsentVersion": 1000}\n' >"$data_dir/prefs.json"
renderer_args=()
[ -n "${RENDERER:-}" ] && renderer_args=(--renderer "$RENDERER")
DISPLAY="$display" SDL_AUDIODRIVER=dummy "$game" "${renderer_args[@]}" --data-dir "$data_dir" >"$data_dir/out.txt" 2>&1 &
game_pid=$!
sleep "$settle"
kill -0 "$game_pid" 2>/dev/null || { echo "window-memory: the game quit early:"; cat "$data_dir/out.txt"; exit 1; }

grep -m1 "\[Window.Open\]" "$data_dir/out.txt" | sed 's/^.*\[Window.Open\] /window: /' || true
ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
hz="$(getconf CLK_TCK)"
t0="$(ticks)"
s0="$(date +%s.%N)"
sleep "$idle"
t1="$(ticks)"
s1="$(date +%s.%N)"
peak_kb="$(awk '/VmHWM/ {print $2}' "/proc/$game_pid/status")"
rss_kb="$(awk '/VmRSS/ {print $2}' "/proc/$game_pid/status")"
awk -v t0="$t0" -v t1="$t1" -v s0="$s0" -v s1="$s1" -v hz="$hz" -v peak="$peak_kb" -v rss="$rss_kb" 'BEGIN {
  printf "menu peak resident memory: %.1f MB (goal <= 80)\n", peak / 1024
  printf "menu resident memory now:  %.1f MB\n", rss / 1024
  printf "idle menu CPU: %.1f %% of one core over %.0f s (goal <= 2)\n", 100 * (t1 - t0) / hz / (s1 - s0), s1 - s0
}'
