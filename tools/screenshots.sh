#!/usr/bin/env bash
# Renders every screen listed in tools/screenshots.txt offscreen into PNG files.
# Each line: <file name> <scene> [frames] [extra flags...]
set -euo pipefail
game="$1"; out="$2"
mkdir -p "$out"
data_dir="$(mktemp -d)"
trap 'rm -rf "$data_dir"' EXIT
while read -r file scene frames extra; do
  [ -z "${file:-}" ] || [ "${file:0:1}" = "#" ] && continue
  echo "screenshot: $out/$file ($scene)"
  # shellcheck disable=SC2086
  "$game" --data-dir "$data_dir" --seed 7 --screenshot "$out/$file" --scene "$scene" --frames "${frames:-60}" $extra
done < "$(dirname "$0")/screenshots.txt"
