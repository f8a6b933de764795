#!/usr/bin/env python3
"""Balance check for the computer opponent's difficulty table.

Plays N terminal matches (the matchmaking fallback's rules: 100 health, 300 s round
clock) between two difficulty levels and prints the win rates. With no pair given,
plays every level against the one below it.

    tools/balance.py                       # each level against the one below, 40 matches
    tools/balance.py --matches 20 --high 4 --low 2
    tools/balance.py --binary build/release/lexiclaw

Levels are "AIDifficulty" values (table level = value + 1). Player seats alternate
between matches so neither side keeps the master's tie-break.
"""
import argparse
import os
import subprocess
import sys
import tempfile


def play(binary, seed, seat_levels, data_dir):
    env = dict(os.environ, LEXICLAW_HEADLESS_DIFFICULTY="%d,%d" % seat_levels)
    out = subprocess.run(
        [binary, "--headless", "--play", "fallback", "--seed", str(seed), "--data-dir", data_dir],
        env=env, capture_output=True, text=True, timeout=600)
    lines = [l for l in out.stdout.splitlines() if l.startswith("winner: player ")]
    if out.returncode != 0 or not lines:
        raise RuntimeError("match with seed %d did not finish (status %d):\n%s" % (seed, out.returncode, out.stderr[-2000:]))
    return int(lines[-1].split()[-1])


def duel(binary, high, low, matches, first_seed, data_dir):
    high_wins = 0
    for i in range(matches):
        high_seat = i % 2
        seats = (high, low) if high_seat == 0 else (low, high)
        winner = play(binary, first_seed + i, seats, data_dir)
        high_wins += winner == high_seat
    return high_wins


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_binary = os.path.join(os.path.dirname(here), "build", "release", "lexiclaw")
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", default=default_binary, help="the lexiclaw program (default: %(default)s)")
    ap.add_argument("--matches", type=int, default=40)
    ap.add_argument("--high", type=int, help="the stronger level; with --low plays just this pair")
    ap.add_argument("--low", type=int)
    ap.add_argument("--levels", type=int, default=9, help="highest level of the ladder (default: %(default)s)")
    ap.add_argument("--seed", type=int, default=1000)
    args = ap.parse_args()
    if not os.path.exists(args.binary):
        sys.exit("balance: no program at %s; build it first (make run builds build/release)" % args.binary)

    pairs = [(args.high, args.low)] if args.high is not None and args.low is not None else \
        [(lvl, lvl - 1) for lvl in range(1, args.levels + 1)]
    failed = False
    with tempfile.TemporaryDirectory(prefix="lexiclaw-balance-") as data_dir:
        for high, low in pairs:
            wins = duel(args.binary, high, low, args.matches, args.seed, data_dir)
            rate = 100.0 * wins / args.matches
            ok = wins * 2 > args.matches
            failed |= not ok
            print("level %d beats level %d in %d of %d matches (%.0f %%)%s" %
                  (high, low, wins, args.matches, rate, "" if ok else "  <- not more than half"))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
