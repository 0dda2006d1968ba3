#!/usr/bin/env bash
# Builds the benchmarks (Release) and prints the figures of a context open as ratios in one
# run. The PPD library's headers (libcups2-dev) are installed for the comparison figure only:
# the driver never uses that library. Ghostscript (installed by setup-packages.sh) is the
# comparison of the PDF figures only.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-packages.sh libcups2-dev
cmake --preset bench
cmake --build --preset bench -j "$(nproc)"
build/bench/bench/bench_open
build/bench/bench/bench_user_list_reload
build/bench/bench/bench_pdf
build/bench/bench/bench_user_paths
build/bench/bench/bench_preset_tiles
