#!/usr/bin/env bash
# Runs one Windows program under Wine in the session that wine-session.sh started:
#   wine-run.sh SESSION_DIR PROGRAM [ARGS...]
# Used by ctest for every test program (CMAKE_CROSSCOMPILING_EMULATOR).
set -eu
session=$1; shift
. "$(dirname "$0")/wine-env.sh"
if [ -f "$session/display" ]; then export DISPLAY=$(cat "$session/display"); fi
exec /usr/lib/wine/wine64 "$@"
