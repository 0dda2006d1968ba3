#!/usr/bin/env bash
# run-corpus.sh FUZZER CORPUS RUNS ARTIFACTS
# Runs the fuzzer on a copy of its corpus (so new inputs never land in the tree) for a
# fixed number of inputs with a fixed seed; a crash fails, its input kept in ARTIFACTS.
set -euo pipefail
fuzzer=$1 corpus=$2 runs=$3 artifacts=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/zunt-corpus-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$corpus"/. "$work"/
mkdir -p "$artifacts"
"$fuzzer" -runs="$runs" -seed=1 -timeout=30 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$work"
