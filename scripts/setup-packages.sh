#!/usr/bin/env bash
# Installs the Debian packages the build needs, and those named as arguments, when any is
# missing (as root, or via sudo).
set -euo pipefail
# liblcms2-dev: the stand-in's colour management.
# patchelf: the host program names the stand-in library by a path relative to itself.
# lld links the test and fuzz executables (the default linker when it is missing).
# clang and its libFuzzer runtime (libclang-rt-14-dev on Debian 12) build the fuzz targets.
# libmupdf-dev and the libraries its static archives need: the PDF front end tools/zuntpdf
# (and nothing else) links them. ghostscript: only the benchmarks run it, beside zuntpdf.
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev pkg-config python3 clang libclang-rt-14-dev libcairo2-dev libfreetype-dev fonts-dejavu-core libpng-dev liblcms2-dev
  libmupdf-dev libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev libjpeg-dev libharfbuzz-dev zlib1g-dev ghostscript patchelf lld "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q </dev/null
  $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi
