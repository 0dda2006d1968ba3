#!/usr/bin/env bash
# scripts/compare_stored.sh -b BASELINE [-r RUNS] TARGET...
# Whether this build's fuzz targets store the same bytes as an earlier build's: each
# target's corpus, grown by RUNS (default 200) mutations of this build's fuzzer with a
# fixed seed, runs through both builds' binary in one process each, inputs in the same
# order; after every input the machine's INI, text and settings files are copied aside
# (scripts/keep_machine_shim.c, preloaded) and the two builds' copies are compared file by
# file. BASELINE is a folder holding a copy of the earlier build's fuzz/, lib/ and
# modules/ folders. Prints the differences; exits 1 when there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
base="" runs=200
while getopts "b:r:" opt; do
  case $opt in
    b) base=$(cd "$OPTARG" && pwd) ;;
    r) runs=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ -n "$base" ] && [ $# -gt 0 ] || { echo "usage: $0 -b BASELINE [-r RUNS] TARGET..." >&2; exit 2; }
build=$PWD/build/fuzz
work=$(mktemp -d "${TMPDIR:-/tmp}/zunt-stored-XXXXXX")
trap 'rm -rf "$work"' EXIT
cc -shared -fPIC -O1 -o "$work/shim.so" scripts/keep_machine_shim.c -ldl

# run ROOT TARGET INPUTS OUT: every input of INPUTS through ROOT's binary of TARGET.
run() {
  mkdir -p "$4"
  ZUNT_KEEP_OUT=$4 ZUNT_KEEP_INPUTS=$3/ LD_PRELOAD=$work/shim.so LD_LIBRARY_PATH=$1/lib \
    ZUNT_MODULE_PATH=$1/modules "$1/fuzz/fuzz_$2" -timeout=60 $(find "$3" -type f | sort) >"$4.log" 2>&1 ||
    { echo "$2: the run of $1 failed (see below)"; tail -5 "$4.log"; return 1; }
}

status=0
for t in "$@"; do
  inputs=$work/$t/inputs
  mkdir -p "$inputs"
  cp -r "fuzz/corpus/$t"/. "$inputs"/
  LD_LIBRARY_PATH=$build/lib ZUNT_MODULE_PATH=$build/modules "$build/fuzz/fuzz_$t" -runs="$runs" -seed=1 \
    -timeout=60 "$inputs" >"$work/$t/grow.log" 2>&1 || true
  run "$base" "$t" "$inputs" "$work/$t/before" || { status=1; continue; }
  run "$build" "$t" "$inputs" "$work/$t/after" || { status=1; continue; }
  n=$(find "$inputs" -type f | wc -l)
  if diff -r "$work/$t/before" "$work/$t/after" >"$work/$t/diff" 2>&1; then
    echo "$t: $n inputs, the same stored bytes after every input"
  else
    echo "$t: $n inputs, stored bytes differ:"
    head -40 "$work/$t/diff"
    status=1
  fi
done
exit $status
