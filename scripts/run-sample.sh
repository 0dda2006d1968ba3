#!/usr/bin/env bash
# Sets up what the build needs, builds, creates a machine, installs the sample printer
# from package/ and shows it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-packages.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
build/default/tools/zunthost/zunthost demo "$@"
