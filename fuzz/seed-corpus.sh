#!/usr/bin/env bash
# Rebuilds fuzz/corpus/ from real inputs: what fuzz_seeds writes (messages, frames,
# filters, requests and save files as the game makes them), the shipped level and
# comic files, and the corpus already there (which keeps every input that once
# broke a target). Each target's set is minimised with libFuzzer's -merge=1, so
# only inputs that add coverage stay; an input that once broke a target is named
# "crash-<what>" and always stays, whatever it adds.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/fuzz/build.ninja ] || cmake --preset fuzz
cmake --build --preset fuzz -j "${FUZZ_BUILD_JOBS:-3}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build/fuzz/fuzz/fuzz_seeds "$scratch/seeds"
mkdir -p "$scratch/seeds/level" "$scratch/seeds/comic"
find data/levels -name '*.json' -exec cp {} "$scratch/seeds/level/" \;
cp data/Story/*.json "$scratch/seeds/comic/"

for t in codec sqlfilter relay backend save level comic; do
    mkdir -p "fuzz/corpus/$t" "$scratch/seeds/$t" "$scratch/merged/$t"
    build/fuzz/fuzz/fuzz_$t -merge=1 "$scratch/merged/$t" "fuzz/corpus/$t" "$scratch/seeds/$t" \
        >"$scratch/$t.log" 2>&1 || { cat "$scratch/$t.log"; exit 1; }
    mkdir -p "$scratch/kept/$t"
    find "fuzz/corpus/$t" -name 'crash-*' -exec cp {} "$scratch/kept/$t/" \;
    rm -f "fuzz/corpus/$t"/*
    cp "$scratch/merged/$t"/* "$scratch/kept/$t"/* "fuzz/corpus/$t/" 2>/dev/null || true
    echo "$t: $(ls "fuzz/corpus/$t" | wc -l) files"
done
