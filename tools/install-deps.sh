#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Without the rights to install, prints the exact command and fails, so that a
# build never starts half-equipped.
set -euo pipefail
list="$(dirname "$0")/../deps/debian-packages.txt"
missing=()
while read -r pkg; do
  pkg="${pkg%%#*}"; pkg="$(echo "$pkg" | xargs)"
  [ -z "$pkg" ] && continue
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done < "$list"
[ ${#missing[@]} -eq 0 ] && exit 0
cmd="apt-get install -y --no-install-recommends ${missing[*]}"
echo "lexiclaw: installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && $cmd
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo -n env DEBIAN_FRONTEND=noninteractive apt-get update -qq && sudo -n env DEBIAN_FRONTEND=noninteractive $cmd
else
  echo "lexiclaw: cannot install packages without root. Run:"
  echo "  sudo apt-get update && sudo $cmd"
  exit 1
fi
