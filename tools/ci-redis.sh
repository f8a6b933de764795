#!/bin/sh
# Starts a throwaway Redis server for the multi-node relay tests and prints the
# LEXICLAW_TEST_REDIS value that points them at it:
#
#   export LEXICLAW_TEST_REDIS="$(tools/ci-redis.sh)"
#
# It listens on 127.0.0.1 only, on a free port, keeps nothing on disk, and runs
# from a new temporary directory. Each test takes its own database number on it.
# Progress goes to standard error. Stop it with: tools/ci-redis.sh stop
set -eu

# CI_REDIS_STATE gives a run its own record, so another run on the machine cannot stop its server.
state=${CI_REDIS_STATE:-${TMPDIR:-/tmp}/lexiclaw-ci-redis.dir}
say() { echo "ci-redis: $*" >&2; }

if [ "${1:-}" = stop ]; then
    [ -f "$state" ] || { say "no server started"; exit 0; }
    dir=$(cat "$state")
    if [ -f "$dir/redis.pid" ]; then
        kill "$(cat "$dir/redis.pid")" 2>/dev/null || true
    fi
    rm -rf "$dir" "$state"
    exit 0
fi

started=$(date +%s)
if ! command -v redis-server >/dev/null 2>&1; then
    say "installing redis-server from Debian"
    if [ "$(id -u)" = 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends redis-server >&2
    else
        say "not root: run  sudo apt-get install -y redis-server  first"
        exit 1
    fi
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/lexiclaw-redis-XXXXXX")
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
say "starting it on 127.0.0.1:$port"
redis-server --port "$port" --bind 127.0.0.1 --protected-mode yes --save "" --appendonly no \
    --dir "$dir" --daemonize yes --pidfile "$dir/redis.pid" --logfile "$dir/redis.log" >&2
echo "$dir" > "$state"
i=0
until redis-cli -h 127.0.0.1 -p "$port" ping >/dev/null 2>&1; do
    i=$((i + 1))
    if [ "$i" -gt 100 ]; then
        say "no answer after 10 s; its log:"
        cat "$dir/redis.log" >&2
        exit 1
    fi
    sleep 0.1
done
say "ready after $(( $(date +%s) - started )) s"
echo "redis://127.0.0.1:$port"
