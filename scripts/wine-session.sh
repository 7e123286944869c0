#!/usr/bin/env bash
# Starts or stops the Wine session of a test run:
#   wine-session.sh start|stop SESSION_DIR
# start: a private prefix in SESSION_DIR/prefix (created once), an Xvfb display when none is set,
#        and a persistent wineserver, so each test program starts in a fraction of a second.
# stop:  ends exactly what start started (the wineserver of that prefix, the Xvfb by its pid).
set -euo pipefail
action=$1 session=$2
mkdir -p "$session"
session=$(cd "$session" && pwd)
. "$(dirname "$0")/wine-env.sh"
wineserver=/usr/lib/wine/wineserver64
[ -x $wineserver ] || wineserver=$(command -v wineserver)

start_display() {
  if [ -n "${DISPLAY:-}" ]; then echo "$DISPLAY" > "$session/display"; return; fi
  local n
  for n in $(seq 90 190); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp </dev/null >"$session/xvfb.log" 2>&1 &
    local pid=$!
    for _ in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 $pid 2>/dev/null || break
      sleep 0.05
    done
    if kill -0 $pid 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      echo $pid > "$session/xvfb.pid"
      echo ":$n" > "$session/display"
      return
    fi
  done
  echo "wine-session: could not start Xvfb" >&2
  exit 1
}

case $action in
  start)
    start_display
    export DISPLAY=$(cat "$session/display")
    mkdir -p "$WINEPREFIX"
    # Detached from our output, so that whoever runs this script does not wait for the server.
    $wineserver -p </dev/null >"$session/wineserver.log" 2>&1
    if [ ! -f "$WINEPREFIX/.borvane-ready" ]; then
      /usr/lib/wine/wine64 wineboot -i </dev/null >"$session/wineboot.log" 2>&1
      touch "$WINEPREFIX/.borvane-ready"
    else
      # Start Wine's system processes now, detached from our output: when a test program started
      # them, they would hold its output open until the session ends.
      /usr/lib/wine/wine64 wineboot </dev/null >"$session/wineboot.log" 2>&1
    fi
    # Dialogs and wizards name the face "Arial": let Wine find it as Liberation Sans, which has
    # the same metrics, so that dialog units convert to the same pixels as on Windows.
    if [ ! -f "$WINEPREFIX/.borvane-fonts" ]; then
      /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d "Liberation Sans" /f \
        </dev/null >>"$session/wineboot.log" 2>&1
      touch "$WINEPREFIX/.borvane-fonts"
    fi
    ;;
  stop)
    $wineserver -k 2>/dev/null || true
    if [ -f "$session/xvfb.pid" ]; then
      kill "$(cat "$session/xvfb.pid")" 2>/dev/null || true
      rm -f "$session/xvfb.pid"
    fi
    rm -f "$session/display"
    ;;
  *) echo "usage: wine-session.sh start|stop DIR" >&2; exit 2 ;;
esac
