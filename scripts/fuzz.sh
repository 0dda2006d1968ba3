#!/usr/bin/env bash
# scripts/fuzz.sh TARGET [SECONDS]  runs one fuzz target for longer (default 600 s).
# Targets: the folders of fuzz/corpus (docs/architecture.md lists them).
# Builds the fuzz preset, then fuzzes on a copy of fuzz/corpus/TARGET in
# build/fuzz/long-runs/TARGET/corpus (new inputs gather there across runs; copy the
# useful ones into the tree by hand). A crash stops the run with its input in
# build/fuzz/long-runs/TARGET/; minimise it with the target's -minimize_crash=1 and
# keep it in fuzz/crashes-found/TARGET/ until it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || [ ! -d "fuzz/corpus/$1" ]; then
  echo "usage: scripts/fuzz.sh TARGET [SECONDS]; targets: $(ls fuzz/corpus | tr '\n' ' ')" >&2
  exit 2
fi
target=$1 seconds=${2:-600}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
run=build/fuzz/long-runs/$target
mkdir -p "$run/corpus"
cp -rn "fuzz/corpus/$target"/. "$run/corpus"/
exec "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
  -artifact_prefix="$run/" "$run/corpus"
