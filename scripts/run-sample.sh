#!/usr/bin/env bash
# Sets up what the build needs, builds, creates a machine, installs the sample printer
# from package/ and shows it, then prints a test page of it through the graphics library
# into a job file, names the file and shows the decoder's summary of it. Then installs the
# family's A3 office printer from the same package, shows it and prints a duplex, stapled
# test page on it. Then prints the
# sample PDF document through the same printer in both modes (vector and raster), draws
# both jobs back into pictures, draws MuPDF's reference pictures and compares them, naming
# every picture.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-packages.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
bin=build/default/tools
"$bin"/zunthost/zunthost demo "$@"
"$bin"/zunthost/zunthost print
# The family's A3 office printer from the same package, and a duplex, stapled job on it.
"$bin"/zunthost/zunthost list | grep -q "ZUNT Office" || "$bin"/zunthost/zunthost install --model OX3045
"$bin"/zunthost/zunthost show "ZUNT Office"
office=$(mktemp -d)/office.devmode
"$bin"/zunthost/zunthost settings --printer "ZUNT Office" set 15 type=3 switch=1 set 20 type=33 switch=1 \
  --devmode "$office" >/dev/null
"$bin"/zunthost/zunthost print "ZUNT Office" --devmode "$office"

pdf=build/default/samples/sample.pdf
pictures=build/default/sample-pictures
rm -rf "$pictures"
"$bin"/zuntpdf/zuntpdf reference "$pdf" --dpi 300 --out "$pictures"
for mode in vector raster; do
  option=""
  [ "$mode" = raster ] && option="--raster"
  out=$("$bin"/zuntpdf/zuntpdf print "$pdf" --dpi 300 $option)
  echo "$out"
  job=$(sed -n 's/^Job file: \(.*\) ([0-9]* bytes)$/\1/p' <<<"$out")
  rendered=$("$bin"/zunthost/zunthost render "$job" --out "$pictures/$mode")
  echo "$rendered"
  for picture in $(sed -n 's/^Page [0-9]*: \(.*\.png\) (.*/\1/p' <<<"$rendered"); do
    page=${picture##*-page-}
    "$bin"/zunthost/zunthost compare "$picture" "$pictures/sample-reference-page-$page"
  done
done
