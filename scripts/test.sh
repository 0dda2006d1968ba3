#!/usr/bin/env bash
# Sets up what the build needs, builds everything with the sanitizers (one build serves
# the tests and the fuzz targets) and runs every test, each fuzz target briefly on its
# corpus among them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-packages.sh
cmake --preset sanitize
cmake --build --preset sanitize -j "$(nproc)"
ctest --preset sanitize -j "$(nproc)"
