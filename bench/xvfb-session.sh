# Sourced by the windowed bench scripts: a private Xvfb display of the given size,
# a fresh data dir, and a cleanup that stops the game ($game_pid, once the script
# sets it), the display and removes the data dir on any exit.
#   start_xvfb_session SIZE FIRST_DISPLAY    e.g. start_xvfb_session 540x960 300
# Sets: display, xvfb_pid, data_dir, game_pid (empty).
start_xvfb_session()
{
  data_dir="$(mktemp -d)"
  display=":$(($2 + RANDOM % 300))"
  Xvfb "$display" -screen 0 "$1x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  game_pid=""
  trap xvfb_session_cleanup EXIT
  sleep 1
}

xvfb_session_cleanup()
{
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$data_dir"
}
