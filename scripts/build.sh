#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything (both targets) in ./build
# (or BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${BUILD_DIR:-build}
# The folder where install-deps.sh left the libraries it built (BORVANE_DEPS, as there).
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBORVANE_DEPS="${BORVANE_DEPS:-/opt/borvane-deps}" >/dev/null
cmake --build "$build" -j "$(nproc)"
