#!/usr/bin/env bash
# The load test of a busy machine run longer than CI runs it: ROUNDS rounds (default 20),
# each on a fresh machine, of eight prints, three settings writers, four sheets saving
# presets and two installs at once, checked as the test checks one round: every job decodes
# with its own pages, every preset is listed once with its file, the driver folder is whole.
# Built with optimisation (the default preset), so that a round takes seconds.
#   bench/load.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-20}"
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target test_e2e_concurrency
ZUNT_LOAD_ROUNDS="$rounds" ZUNT_MODULE_PATH="$PWD/build/default/modules" \
  build/default/tests/e2e/test_e2e_concurrency --gtest_filter='ConcurrencyTest.ABusyMachineLosesNothing'
