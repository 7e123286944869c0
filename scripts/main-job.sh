#!/usr/bin/env bash
# The main job: builds everything and starts each program once under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build=${BUILD_DIR:-build}
ctest --test-dir "$build" --output-on-failure -R '^start_'
