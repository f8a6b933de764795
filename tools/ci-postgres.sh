#!/bin/sh
# Starts a throwaway PostgreSQL server for the backend's tests and prints the
# LEXICLAW_TEST_PG value that points them at it:
#
#   export LEXICLAW_TEST_PG="$(tools/ci-postgres.sh)"
#
# The server listens on 127.0.0.1 only, on a free port, with its data in a new
# temporary directory; it asks for a password, which is random, made here, and
# kept in a file the address names (passfile=), so it never shows in a log.
# Progress goes to standard error. Stop it with: tools/ci-postgres.sh stop
set -eu

# Where "stop" finds the server to stop. Several runs on one machine each name their
# own (CI_POSTGRES_STATE), or the last one started would be stopped by anyone's stop.
state=${CI_POSTGRES_STATE:-${TMPDIR:-/tmp}/lexiclaw-ci-postgres.dir}

if [ "${1:-}" = stop ]; then
    [ -f "$state" ] || { echo "ci-postgres: no server started" >&2; exit 0; }
    dir=$(cat "$state")
    as_owner() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
    bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast stop >&2 || true
    rm -rf "$dir" "$state"
    exit 0
fi

started=$(date +%s)
say() { echo "ci-postgres: $*" >&2; }

if ! ls -d /usr/lib/postgresql/*/bin >/dev/null 2>&1; then
    say "installing postgresql from Debian"
    if [ "$(id -u)" = 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends postgresql >&2
    else
        say "not root: run  sudo apt-get install -y postgresql  first"
        exit 1
    fi
fi
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)

# initdb refuses to run as root; the package made a postgres user for this.
if [ "$(id -u)" = 0 ]; then
    as_owner() { runuser -u postgres -- "$@"; }
else
    as_owner() { "$@"; }
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/lexiclaw-pg-XXXXXX")
chmod 755 "$dir"
[ "$(id -u)" = 0 ] && chown postgres "$dir"
password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
umask 077
printf '%s\n' "$password" > "$dir/pwfile"
[ "$(id -u)" = 0 ] && chown postgres "$dir/pwfile"

say "creating a cluster in $dir/data"
as_owner "$bin/initdb" -D "$dir/data" -U lexiclaw --pwfile="$dir/pwfile" \
    --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
rm -f "$dir/pwfile"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
say "starting it on 127.0.0.1:$port"
as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c synchronous_commit=on" start >&2
echo "$dir" > "$state"

# The test user reads the password from here; the file is the caller's own.
printf '127.0.0.1:%s:*:lexiclaw:%s\n' "$port" "$password" > "$dir/pgpass"
chmod 600 "$dir/pgpass"
[ "$(id -u)" = 0 ] && chown "$(id -un)" "$dir/pgpass"

PGPASSFILE="$dir/pgpass" "$bin/psql" -h 127.0.0.1 -p "$port" -U lexiclaw -d postgres -q -v ON_ERROR_STOP=1 \
    -c "CREATE DATABASE lexiclaw_test" >&2

say "ready after $(( $(date +%s) - started )) s"
echo "postgresql://lexiclaw@127.0.0.1:$port/lexiclaw_test?passfile=$dir/pgpass"
