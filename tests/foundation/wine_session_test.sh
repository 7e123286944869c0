#!/usr/bin/env bash
# The start of a Wine session (wine-session.sh):
#   wine_session_test.sh WINE_SESSION SESSION_DIR      (BORVANE_LAUNCHER: the launcher)
# 1. Its set-up programs are started as every program is: a start that never happens is tried
#    three times, each failure said, and the session's start then fails, saying why.
# 2. Its display takes every client, also one that connects as the last one leaves (a program
#    that starts as another ends): an X server that resets at that moment refuses it. The
#    session gets a display of its own; its Wine programs are ended first, so that no client
#    holds the display and each connection of the test is the only one.
# 3. A start over the session while it runs (started before and not stopped) fails, says why and
#    leaves nothing of its own running; the session it found runs on and its stop leaves nothing of
#    it running. Wine finds a prefix's server through TMPDIR: this holds whatever TMPDIR the shell
#    of each start, run and stop has, however the session's folder is spelt, and also once the
#    session's own TMPDIR, with the server's socket in it, is gone.
set -euo pipefail
wine_session=$1 session=$2
scripts=$(cd "$(dirname "$wine_session")" && pwd)
unset DISPLAY
mkdir -p "$session"
session=$(cd "$session" && pwd -P)
trap 'bash "$wine_session" stop "$session"' EXIT

# 1. A set-up step whose program is not there (reg.exe moved out of the prefix, and the step
#    that runs it due again): its start never happens.
reg=$session/prefix/drive_c/windows/system32/reg.exe
if [ -f "$session/reg.exe" ]; then mv "$session/reg.exe" "$reg"; fi   # an earlier run stopped here
bash "$wine_session" start "$session"
bash "$wine_session" stop "$session"
mv "$reg" "$session/reg.exe"
trap 'if [ -f "$session/reg.exe" ]; then mv "$session/reg.exe" "$reg"; fi; bash "$wine_session" stop "$session"' EXIT
rm -f "$session/prefix/.borvane-fonts"
status=0
bash "$wine_session" start "$session" 2>"$session/err.txt" || status=$?
cat "$session/err.txt"
bash "$wine_session" stop "$session"
mv "$session/reg.exe" "$reg"
[ $status != 0 ] || { echo "FAILED: the session started without its set-up"; exit 1; }
grep -q "^wine-session: reg add .* failed in $session" "$session/err.txt" ||
  { echo "FAILED: the failed set-up not said"; exit 1; }
for try in 1 2; do
  grep -q "^wine-run.sh: reg did not start (try $try of 3): error 2 " "$session/wineboot.log" ||
    { echo "FAILED: try $try of the set-up not on the session's log"; exit 1; }
done
grep -q "^wine-run.sh: reg did not start: error 2 " "$session/err.txt" ||
  { echo "FAILED: the set-up's failure not said"; exit 1; }

# 2. The display, with the real launcher.
bash "$wine_session" start "$session"
wineserver=/usr/lib/wine/wineserver64
[ -x $wineserver ] || wineserver=$(command -v wineserver)
(. "$scripts/wine-env.sh" && $wineserver -k)
display=$(cat "$session/display")
# 2000 clients one after the other, each closed as soon as the server has accepted it; those
# that the server refused or dropped are counted.
refused=$(python3 - "${display#:}" 2000 <<'PY'
import socket, struct, sys
path, count = "/tmp/.X11-unix/X" + sys.argv[1], int(sys.argv[2])
refused = 0
for _ in range(count):
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(30)
            s.connect(path)
            # The connection set-up: byte order, protocol 11.0, no authorisation.
            s.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
            reply = s.recv(8)
            if not reply or reply[0] != 1:
                refused += 1
    except OSError:
        refused += 1
print(refused)
PY
)
echo "display $display: $refused of 2000 clients refused"
[ "$refused" = 0 ] || { echo "FAILED: the display refused clients"; exit 1; }

# 3. The session's processes: each Xvfb that writes to its log; each Wine process (its server, the
#    Wine programs) whose WINEPREFIX is the session's prefix, however spelt, whatever TMPDIR it has.
own_processes() {
  local pid environ prefix exe
  for pid in $(pgrep -x Xvfb); do
    if [ "$(readlink "/proc/$pid/fd/1" 2>/dev/null)" = "$session/xvfb.log" ]; then echo "Xvfb $pid"; fi
  done
  for environ in $(grep -lzs '^WINEPREFIX=' /proc/[0-9]*/environ); do
    pid=${environ#/proc/} pid=${pid%/environ}
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
    prefix=$(grep -zs '^WINEPREFIX=' "$environ" | tr -d '\0') || continue
    [ "$(realpath -m "${prefix#WINEPREFIX=}")" = "$session/prefix" ] || continue
    case ${exe##*/} in
      wineserver*) echo "wineserver $pid" ;;
      wine*) echo "wine $pid $(cat "/proc/$pid/comm" 2>/dev/null)" ;;
    esac
  done
}
# The session's servers and displays: what a start or a run must leave as it found it (the Wine
# programs of the session come and go).
servers() { own_processes | grep -E '^(Xvfb|wineserver) ' || true; }
# A display for the sessions that share the caller's, the test's own.
Xvfb -displayfd 5 -nolisten tcp -noreset 5>"$session/shared-display" </dev/null >"$session/shared-xvfb.log" 2>&1 &
shared_xvfb=$!
trap 'kill $shared_xvfb; bash "$wine_session" stop "$session"' EXIT
for _ in $(seq 1 600); do
  [ -s "$session/shared-display" ] && break
  kill -0 $shared_xvfb || { echo "FAILED: the test's own Xvfb did not start: $(cat "$session/shared-xvfb.log")"; exit 1; }
  sleep 0.1
done
[ -s "$session/shared-display" ] || { echo "FAILED: the test's own Xvfb gave no display"; exit 1; }
shared_display=:$(head -n 1 "$session/shared-display")
# from TMP COMMAND...: COMMAND from a shell whose TMPDIR is the folder TMP of the test's ("-": none).
from() {
  local tmp=$1
  shift
  if [ "$tmp" = - ]; then env -u TMPDIR "$@"; return; fi
  mkdir -p "$session/tmpdirs/$tmp"
  TMPDIR=$session/tmpdirs/$tmp "$@"
}
bash "$wine_session" stop "$session"
# The session's folder spelt through a symbolic link.
link=$session-link
ln -sfn "$session" "$link"
# Each case: the TMPDIR of the shell that starts the session|the TMPDIR of the shell that starts
# it again, runs a program in it and stops it|the session's display (own: an Xvfb of its own;
# shared: the caller's DISPLAY)|how it runs: "-" started and stopped through its folder; "link"
# started through a symbolic link to its folder, started again, run and stopped through the folder
# itself; "slash" a Wine server alone, started by hand with the session's TMPDIR for its prefix
# spelt with a trailing slash; "no tmp" the session's own TMPDIR (with the socket through which
# Wine finds its server) removed once it runs.
restarts=(
  "a|a|own|-"
  "a|b|own|-"
  "a|-|shared|-"
  "-|b|shared|-"
  "a|b|own|link"
  "a|b|shared|slash"
  "-|a|own|no tmp"
)
failures=0
for c in "${restarts[@]}"; do
  IFS='|' read -r first other display how <<<"$c"
  row=": started from TMPDIR $first, then from $other ($display display, $how)"
  fail() { echo "FAILED$row: $*"; failures=$((failures + 1)); }
  if [ "$display" = shared ]; then export DISPLAY=$shared_display; else unset DISPLAY; fi
  case $how in
    link) from "$first" bash "$wine_session" start "$link" ;;
    slash) from "$first" bash -c 'session=$1 && . "$2/wine-env.sh" && WINEPREFIX=$WINEPREFIX/ "$3" -p' \
             - "$session" "$scripts" "$wineserver" </dev/null >/dev/null 2>&1 ;;
    *) from "$first" bash "$wine_session" start "$session" ;;
  esac
  if [ "$how" = "no tmp" ]; then rm -rf "$session/tmp"; fi
  before=$(servers | sort)
  echo "the session runs$row: $(paste -sd ' ' <<<"$before")"
  [ "$(grep -c '^wineserver ' <<<"$before")" = 1 ] || fail "not one Wine server of the session"
  [ "$(grep -c '^Xvfb ' <<<"$before")" = "$([ "$display" = own ] && echo 1 || echo 0)" ] ||
    fail "the session's Xvfb not found, or one too many"
  status=0
  from "$other" bash "$wine_session" start "$session" 2>"$session/err.txt" || status=$?
  cat "$session/err.txt"
  after=$(servers | sort)
  [ $status != 0 ] || fail "a start over a running session succeeded"
  grep -q "^wine-session: $session was started before and not stopped: .* still runs.*; stop it first" \
    "$session/err.txt" || fail "the start over a running session did not say why"
  [ "$after" = "$before" ] || fail "the start over a running session left $(paste -sd ' ' <<<"$after")"
  # The session it found still runs programs, with its one server; not without its TMPDIR, where a
  # program finds no server and starts one of its own.
  if [ "$how" != "no tmp" ]; then
    works=$(from "$other" env CTEST_RESOURCE_GROUP_0_SCREENS= bash "$scripts/wine-run.sh" "$session" cmd /c echo works |
            tr -d '\r')
    [ "$works" = works ] || fail "the running session no longer runs programs"
    after=$(servers | sort)
    [ "$after" = "$before" ] || fail "a program run in the session left $(paste -sd ' ' <<<"$after")"
  fi
  # Its stop ends every process of it (each ends within a deadline).
  from "$other" bash "$wine_session" stop "$session" || fail "the stop failed"
  deadline=$((SECONDS + 60))
  while left=$(own_processes) && [ -n "$left" ] && [ $SECONDS -lt $deadline ]; do
    sleep 0.1
  done
  if [ -n "$left" ]; then
    fail "after the stop, still running: $(paste -sd ' ' <<<"$left")"
    # What a failed case left is ended by the pid, for the next case.
    kill $(cut -d ' ' -f 2 <<<"$left")
  fi
done
[ $failures = 0 ] || exit 1
echo "wine-session: all cases passed"
