#!/usr/bin/env bash
# Runs one of the project's own Windows tools under Wine during the build:
#   wine-tool.sh SESSION_DIR PROGRAM [ARGS...]
# The tools need no display. The session (its own prefix, separate from the test runs') is created
# on first use; runs are serialised so that two builds never initialise one prefix together.
set -euo pipefail
session=$1; shift
mkdir -p "$session"
session=$(cd "$session" && pwd)
. "$(dirname "$0")/wine-env.sh"
unset DISPLAY
exec 9>"$session/lock"
flock 9
if [ ! -f "$WINEPREFIX/.borvane-ready" ]; then
  mkdir -p "$WINEPREFIX"
  /usr/lib/wine/wine64 wineboot -i </dev/null >"$session/wineboot.log" 2>&1
  touch "$WINEPREFIX/.borvane-ready"
fi
/usr/lib/wine/wine64 "$@" </dev/null
