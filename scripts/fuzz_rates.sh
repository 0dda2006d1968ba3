#!/usr/bin/env bash
# scripts/fuzz_rates.sh [-s SECONDS] [-n ROUNDS] [-b BASELINE] [-x] [TARGET...]
# Inputs a second of each fuzz target of build/fuzz: each runs SECONDS (default 6) on a
# copy of its corpus with a fixed seed, ROUNDS times (default 3), and the median is shown.
# With -b BASELINE (a folder holding a copy of an earlier build's fuzz/, lib/ and modules/
# folders), the baseline's binary of each target runs side by side with this build's in
# every round, so both see the same load, and the ratio new/baseline is shown. With -x,
# the start-up (the machine, the sample printer, the modules: timed in the same round by a
# run of no input) is left out of each run's time, so a slow target's rate is that of its
# inputs alone.
# Without targets, all of fuzz/corpus. Build the fuzz preset first.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=6 rounds=3 base="" exclude=0
while getopts "s:n:b:x" opt; do
  case $opt in
    s) seconds=$OPTARG ;;
    n) rounds=$OPTARG ;;
    b) base=$(cd "$OPTARG" && pwd) ;;
    x) exclude=1 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(ls fuzz/corpus)
build=$PWD/build/fuzz
work=$(mktemp -d "${TMPDIR:-/tmp}/zunt-rates-XXXXXX")
trap 'rm -rf "$work"' EXIT

# rate BINARY LIBDIR MODULEDIR TARGET TAG: one run's inputs a second.
rate() {
  local dir=$work/$5
  rm -rf "$dir" && mkdir -p "$dir/corpus" "$dir/out"
  cp -r "fuzz/corpus/$4"/. "$dir/corpus"/
  local start end n setup=0
  if [ "$exclude" = 1 ]; then
    mkdir -p "$dir/none"
    start=$(date +%s.%N)
    LD_LIBRARY_PATH=$2 ZUNT_MODULE_PATH=$3 "$1" -runs=0 "$dir/none" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    setup=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  fi
  start=$(date +%s.%N)
  LD_LIBRARY_PATH=$2 ZUNT_MODULE_PATH=$3 "$1" -max_total_time="$seconds" -seed=1 -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$dir/out/" "$dir/corpus" >"$dir/log" 2>&1 || true
  end=$(date +%s.%N)
  # Inputs run (the corpus's own too) over the whole run's time, start-up included unless
  # -x left it out.
  n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  awk -v n="${n:-0}" -v a="$start" -v b="$end" -v s="$setup" \
    'BEGIN { t = b - a - s; if (t < 0.1) t = 0.1; printf "%.1f\n", n / t }'
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

if [ -n "$base" ]; then printf '%-28s %10s %10s %7s\n' target baseline now ratio
else printf '%-28s %10s\n' target now; fi
for t in "${targets[@]}"; do
  now=() was=()
  for _ in $(seq "$rounds"); do
    if [ -n "$base" ]; then
      rate "$base/fuzz/fuzz_$t" "$base/lib" "$base/modules" "$t" "$t-base" >"$work/b" &
      now+=("$(rate "$build/fuzz/fuzz_$t" "$build/lib" "$build/modules" "$t" "$t-now")")
      wait
      was+=("$(cat "$work/b")")
    else
      now+=("$(rate "$build/fuzz/fuzz_$t" "$build/lib" "$build/modules" "$t" "$t-now")")
    fi
  done
  n=$(median "${now[@]}")
  if [ -n "$base" ]; then
    b=$(median "${was[@]}")
    printf '%-28s %10s %10s %7s\n' "$t" "$b" "$n" "$(awk -v a="$n" -v b="$b" 'BEGIN { printf (b > 0 ? "%.2fx" : "-"), a / b }')"
  else
    printf '%-28s %10s\n' "$t" "$n"
  fi
done
