#!/usr/bin/env bash
# Resident memory of the windowed game over a run of arcade matches, as a player's
# machine sees it: the game runs in a 540 x 960 window under Xvfb with --autoplay
# (the computer plays both seats, as the terminal match does), and xdotool goes
# through the menu as a player would: Single Player, Play Arcade, and at the end
# screen Menu. After each match, back at the menu and SETTLE seconds later, the
# game's resident memory (VmRSS) is sampled. It prints the series and whether the
# menu grew after the third match (goal: no growth, within GROWTH_MB).
# Usage: bench/window-matches.sh [build/release/lexiclaw]   (needs Xvfb and xdotool; not a test)
#   MATCHES (default 10), SETTLE (default 5 s), GROWTH_MB (default 2),
#   RENDERER (auto|software|accelerated, passed as --renderer; default: the game's own choice)
# A match takes about three minutes, so ten take about half an hour.
set -euo pipefail
game="${1:-build/release/lexiclaw}"
matches="${MATCHES:-10}"
settle="${SETTLE:-5}"
growth_mb="${GROWTH_MB:-2}"
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "window-matches: $tool is not installed (apt-get install xvfb xdotool)" >&2; exit 2; }
done
[ -x "$game" ] || { echo "window-matches: no game at $game (make run builds it)" >&2; exit 2; }

# The screen is the window's size, so the window sits at 0,0 and the clicks below
# land where a player's would.
. "$(dirname "$0")/xvfb-session.sh"
start_xvfb_session 540x960 300

renderer_args=()
[ -n "${RENDERER:-}" ] && renderer_args=(--renderer "$RENDERER")
# A player who has already answered the consent question, so the menu is the home screen.
printf '{"QVConsent": "NO", "QVConsentVersion": 1000}\n' >"$data_dir/prefs.json"
log="$data_dir/out.txt"
DISPLAY="$display" SDL_AUDIODRIVER=dummy "$game" --autoplay "${renderer_args[@]}" --data-dir "$data_dir" >"$log" 2>&1 &
game_pid=$!

click() { DISPLAY="$display" xdotool mousemove "$1" "$2" click 1; }
# What the window showed when a step failed, for the one reading the message.
fail()
{
  echo "window-matches: $1"
  if command -v import >/dev/null; then
    local shot="${TMPDIR:-/tmp}/window-matches-$$.png"
    DISPLAY="$display" import -window root "$shot" 2>/dev/null && echo "window-matches: the screen then: $shot"
  fi
  exit 1
}
count() { grep -c -- "$1" "$log" || true; }
rss_mb() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$game_pid/status"; }
# Waits until the log holds `want` lines matching `pattern`, at most `limit` seconds.
wait_for()
{
  local pattern="$1" want="$2" limit="$3" waited=0
  while [ "$(count "$pattern")" -lt "$want" ]; do
    kill -0 "$game_pid" 2>/dev/null || { echo "window-matches: the game quit:"; tail -20 "$log"; exit 1; }
    [ "$waited" -ge "$limit" ] && return 1
    sleep 1
    waited=$((waited + 1))
  done
}

wait_for "building scene 'MenuScene'" 1 30 || fail "the menu never came up"
sleep 3
grep -m1 "\[Window.Open\]" "$log" | sed 's/^.*\[Window.Open\] /window: /'
click 270 500 # past the splash
sleep "$settle"
series=("$(rss_mb)")
echo "menu before any match: ${series[0]} MB"
for ((m = 1; m <= matches; m++)); do
  click 270 604 # Single Player
  sleep 2
  click 270 717 # Play Arcade
  wait_for "building scene 'GameScene2'" "$m" 20 || fail "match $m did not start (have the menu's buttons moved?)"
  wait_for "\[GameUIManager.EndGame\] result" "$m" 600 || fail "match $m did not end in 10 min"
  sleep 3    # the end screen comes up a second after the last hit
  click 445 828 # Menu
  wait_for "building scene 'MenuScene'" "$((m + 1))" 20 || fail "match $m's end screen did not go back to the menu"
  sleep "$settle"
  series+=("$(rss_mb)")
  echo "menu after match $m: ${series[$m]} MB"
done
peak_mb="$(awk '/VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$game_pid/status")"
printf 'series (MB): %s\n' "${series[*]}"
echo "peak resident memory over the run: $peak_mb MB"
if [ "$matches" -ge 4 ]; then
  awk -v s="${series[*]}" -v limit="$growth_mb" 'BEGIN {
    n = split(s, v, " ")
    third = v[4]; top = third
    for (i = 5; i <= n; ++i) if (v[i] > top) top = v[i]
    printf "after the third match: %.1f MB, highest later: %.1f MB, growth %.1f MB (goal <= %s): %s\n",
           third, top, top - third, limit, (top - third <= limit) ? "no growth" : "GREW"
  }'
fi
