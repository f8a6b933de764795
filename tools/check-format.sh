#!/usr/bin/env bash
# Fails when a C++ file in the tree does not follow .clang-format, naming each one,
# so formatting is settled by the tool and never in review. `--fix` rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.hpp')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# clang-tidy cannot flag an included .cpp in the clang build, whose batches include
# them on purpose, so the check lives here.
if grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]*\.(cpp|cc|cxx)[>"]' "${files[@]}"; then
  echo "lexiclaw: include the header, not the .cpp file (above)"
  exit 1
fi
# One clang-format run over every file; its warnings name the files that differ.
out="$(clang-format --dry-run "${files[@]}" 2>&1 || true)"
if [ -n "$out" ]; then
  echo "lexiclaw: not formatted (run tools/check-format.sh --fix):"
  echo "$out" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/  \1/p' | sort -u
  exit 1
fi
