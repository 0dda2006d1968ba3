#!/usr/bin/env bash
# Sets up what the build needs, builds everything with the sanitizers and runs every test;
# then builds the fuzz targets and runs each briefly on its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-packages.sh
cmake --preset sanitize
cmake --build --preset sanitize -j "$(nproc)"
ctest --preset sanitize -j "$(nproc)"
cmake --preset fuzz
cmake --build --preset fuzz -j "$(nproc)"
ctest --preset fuzz
