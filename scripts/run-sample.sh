#!/usr/bin/env bash
# Sets up what the build needs, builds, creates a machine, installs the sample printer
# from package/ and shows it, then prints a test page of it through the graphics library
# into a job file, names the file and shows the decoder's summary of it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-packages.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
build/default/tools/zunthost/zunthost demo "$@"
build/default/tools/zunthost/zunthost print
