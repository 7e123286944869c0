#!/usr/bin/env bash
# Runs one of the project's own Windows tools under Wine during the build:
#   wine-tool.sh SESSION_DIR PROGRAM [ARGS...]
# The tools need no display. The session (its own prefix, separate from the test runs') is created
# on first use; runs are serialised so that two builds never initialise one prefix together.
# The prefix is there whole or not at all: Wine takes any prefix folder for a made one, also one
# whose making was ended half way (a build killed or cancelled then), and never completes it. So
# it is made under another name (SESSION_DIR/making/prefix) and renamed once its Wine server has
# ended; what a run ended while making it left is removed by the next run.
set -euo pipefail
session=$1; shift
mkdir -p "$session"
session=$(cd "$session" && pwd)
wineserver=/usr/lib/wine/wineserver64
[ -x $wineserver ] || wineserver=$(command -v wineserver)
. "$(dirname "$0")/wine-env.sh"
unset DISPLAY
exec 9>"$session/lock"
flock 9
if [ ! -f "$WINEPREFIX/.borvane-ready" ]; then
  making=$session/making/prefix
  # A server of a prefix that a killed run left (of the one being made, or of a half-made one
  # where the prefix belongs) ends with its programs before the folder goes.
  for prefix in "$making" "$WINEPREFIX"; do
    if [ -d "$prefix" ]; then WINEPREFIX=$prefix $wineserver -k 9>&- 2>/dev/null || true; fi
  done
  rm -rf "$session/making" "$WINEPREFIX"
  mkdir -p "$session/making"
  WINEPREFIX=$making /usr/lib/wine/wine64 wineboot -i </dev/null >"$session/wineboot.log" 2>&1 9>&-
  # The server ends a moment after its last program, its registry saved. A deadline for a busy
  # machine: a server that has not ended by then is ended, and its half-made prefix is left for
  # the next run to remove.
  if ! WINEPREFIX=$making timeout 600 $wineserver -w 9>&-; then
    # What the message says of the server is what its end answered.
    ended="it was ended"
    WINEPREFIX=$making $wineserver -k 9>&- || ended="ending it failed too (see above)"
    echo "wine-tool: the Wine server of the prefix being made in $making did not end within" \
         "600 s; $ended, and the prefix is made anew by the next run" >&2
    exit 1
  fi
  touch "$making/.borvane-ready"
  mv -T "$making" "$WINEPREFIX"
  rm -rf "$session/making"
fi
/usr/lib/wine/wine64 "$@" </dev/null
