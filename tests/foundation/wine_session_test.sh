#!/usr/bin/env bash
# The start and stop of a Wine session (wine-session.sh): the cases named, one after the other, in
# a session of their own (WORK_DIR/session), so that ctest runs the cases side by side:
#   wine_session_test.sh WINE_SESSION WORK_DIR CASE...      (BORVANE_LAUNCHER: the launcher)
# prefix:  makes the prefix that the other cases copy (run with WORK_DIR/../prefix for WORK_DIR).
# setup:   the session's set-up programs are started as every program is: a start that never
#          happens is tried three times, each failure said, and the session's start then fails,
#          saying why.
# display: the session's display takes every client, also one that connects as the last one
#          leaves (a program that starts as another ends): an X server that resets at that moment
#          refuses it. The session gets a display of its own; its Wine programs are ended first,
#          so that no client holds the display and each connection of the test is the only one.
# a row of the table below: a start over the session while it runs (started before and not
#          stopped) fails, says why and leaves nothing of its own running; the session it found
#          runs on and its stop leaves nothing of it running. Wine finds a prefix's server through
#          TMPDIR: this holds whatever TMPDIR the shell of each start, run and stop has, however
#          the session's folder is spelt, and also once the session's own TMPDIR, with the
#          server's socket in it, is gone.
# runs:    a session that another run (a process that started it) uses while that run still runs
#          is left as it is by a start and by a stop, which fail and say so; once that run has
#          ended (killed, so that it never stopped its session), a start stops what it left and
#          starts the session anew, and a stop ends it.
# killed_making, killed_started: a start killed while Wine makes the prefix, or once its server
#          runs, is followed by a start that passes (see case_killed).
# beside:  a session beside the run's that a run which has ended left running is stopped by the
#          run's start and by its stop (see case_beside).
# Each case but "prefix" starts from what it makes: what an earlier run of it that was ended left
# (its sessions, their folders) is ended and removed first (clear_case).
set -euo pipefail
. "$(dirname "$0")/../support/errexit.sh"
wine_session=$1 work=$2
shift 2
scripts=$(cd "$(dirname "$wine_session")" && pwd)
unset DISPLAY
mkdir -p "$work/session"
work=$(cd "$work" && pwd -P) session=$work/session
trap 'bash "$wine_session" stop "$session"' EXIT
wineserver=/usr/lib/wine/wineserver64
[ -x $wineserver ] || wineserver=$(command -v wineserver)

# own_processes [DIR]: the processes of the session (in DIR, by default the case's): each Xvfb
# that writes to its log; each Wine process (its server, the Wine programs) whose WINEPREFIX is
# its prefix, however spelt, whatever TMPDIR it has.
own_processes() {
  local pid link exe entry prefix dir=${1:-$session}
  local -a environment
  local -A ours=()
  for pid in $(pgrep -x Xvfb); do
    if [ "$(readlink "/proc/$pid/fd/1" 2>/dev/null)" = "$dir/xvfb.log" ]; then echo "Xvfb $pid"; fi
  done
  # Each is looked at with the shell's own reads (many Wine processes may run on the machine);
  # each prefix's spelling is resolved once.
  while read -r link exe; do
    pid=${link#/proc/} pid=${pid%/exe}
    { mapfile -d '' environment <"/proc/$pid/environ"; } 2>/dev/null || continue
    prefix=
    for entry in "${environment[@]}"; do
      case $entry in WINEPREFIX=*) prefix=${entry#WINEPREFIX=} ;; esac
    done
    [ -n "$prefix" ] || continue
    [ -n "${ours[$prefix]:-}" ] || ours[$prefix]=$(realpath -m "$prefix")
    [ "${ours[$prefix]}" = "$dir/prefix" ] || continue
    case ${exe##*/} in
      wineserver*) echo "wineserver $pid" ;;
      wine*) echo "wine $pid $(cat "/proc/$pid/comm" 2>/dev/null)" ;;
    esac
  done < <(find /proc -mindepth 2 -maxdepth 2 -name exe -lname '*/wine*' -printf '%p %l\n' 2>/dev/null)
}
# The session's servers and displays: what a start or a run must leave as it found it (the Wine
# programs of the session come and go).
servers() { own_processes | grep -E '^(Xvfb|wineserver) ' || true; }
# ended_within SECONDS [DIR]: waits until nothing of the session (in DIR, by default the case's)
# runs; fails, naming what still does.
ended_within() {
  local deadline=$((SECONDS + $1)) left
  while left=$(own_processes "${2:-$session}") && [ -n "$left" ] && [ $SECONDS -lt $deadline ]; do
    sleep 0.1
  done
  [ -z "$left" ] || { echo "$left"; return 1; }
}
# runs_then_stops WHAT: the session runs a program, and its stop ends every process of it.
runs_then_stops() {
  local works left
  works=$(env CTEST_RESOURCE_GROUP_0_SCREENS= bash "$scripts/wine-run.sh" "$session" cmd /c echo works | tr -d '\r')
  [ "$works" = works ] || { echo "FAILED: $1 runs no programs"; exit 1; }
  bash "$wine_session" stop "$session" || { echo "FAILED: the stop failed"; exit 1; }
  if ! left=$(ended_within 60); then
    echo "FAILED: after the stop, still running: $(paste -sd ' ' <<<"$left")"
    exit 1
  fi
}
# setup: a set-up step whose program is not there (reg.exe moved out of the prefix, and the step
# that runs it due again): its start never happens.
case_setup() {
  local reg=$session/prefix/drive_c/windows/system32/reg.exe status=0 try
  if [ -f "$session/reg.exe" ]; then mv "$session/reg.exe" "$reg"; fi   # an earlier run stopped here
  # A new prefix is made first, so that its reg.exe is there to be moved.
  if [ ! -f "$reg" ]; then
    bash "$wine_session" start "$session"
    bash "$wine_session" stop "$session"
  fi
  mv "$reg" "$session/reg.exe"
  trap 'if [ -f "$session/reg.exe" ]; then mv "$session/reg.exe" "$reg"; fi; bash "$wine_session" stop "$session"' EXIT
  rm -f "$session/prefix/.borvane-fonts"
  bash "$wine_session" start "$session" 2>"$work/err.txt" || status=$?
  cat "$work/err.txt"
  bash "$wine_session" stop "$session"
  mv "$session/reg.exe" "$reg"
  [ $status != 0 ] || { echo "FAILED: the session started without its set-up"; exit 1; }
  grep -q "^wine-session: reg add .* failed in $session" "$work/err.txt" ||
    { echo "FAILED: the failed set-up not said"; exit 1; }
  for try in 1 2; do
    grep -q "^wine-run.sh: reg did not start (try $try of 3): error 2 " "$session/wineboot.log" ||
      { echo "FAILED: try $try of the set-up not on the session's log"; exit 1; }
  done
  grep -q "^wine-run.sh: reg did not start: error 2 " "$work/err.txt" ||
    { echo "FAILED: the set-up's failure not said"; exit 1; }
}

# display: with the real launcher.
case_display() {
  local display refused
  bash "$wine_session" start "$session"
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
}

# from TMP COMMAND...: COMMAND from a shell whose TMPDIR is the folder TMP of the test's ("-": none).
from() {
  local tmp=$1
  shift
  if [ "$tmp" = - ]; then env -u TMPDIR "$@"; return; fi
  mkdir -p "$work/tmpdirs/$tmp"
  TMPDIR=$work/tmpdirs/$tmp "$@"
}

# shared_display: starts the test's own Xvfb, for the sessions that share the caller's display,
# and sets DISPLAY to it. One that a run of this case that was killed left is ended first: it is
# the test's, by its log.
shared_display() {
  local pid
  for pid in $(pgrep -x Xvfb); do
    if [ "$(readlink "/proc/$pid/fd/1" 2>/dev/null)" = "$work/shared-xvfb.log" ]; then kill "$pid"; fi
  done
  rm -f "$work/shared-display"
  Xvfb -displayfd 5 -nolisten tcp -noreset 5>"$work/shared-display" </dev/null >"$work/shared-xvfb.log" 2>&1 &
  shared_xvfb=$!
  trap 'kill $shared_xvfb; bash "$wine_session" stop "$session"' EXIT
  # A deadline for a busy machine: the server usually starts in a fraction of a second.
  local deadline=$((SECONDS + 120))
  until [ -s "$work/shared-display" ] || [ $SECONDS -ge $deadline ]; do
    kill -0 $shared_xvfb || { echo "FAILED: the test's own Xvfb did not start: $(cat "$work/shared-xvfb.log")"; exit 1; }
    sleep 0.1
  done
  [ -s "$work/shared-display" ] || { echo "FAILED: the test's own Xvfb gave no display"; exit 1; }
  export DISPLAY=:$(head -n 1 "$work/shared-display")
}

# Each row: the TMPDIR of the shell that starts the session|the TMPDIR of the shell that starts it
# again, runs a program in it and stops it|the session's display (own: an Xvfb of its own; shared:
# the caller's DISPLAY)|how it runs: "-" started and stopped through its folder; "link" started
# through a symbolic link to its folder, started again, run and stopped through the folder itself;
# "slash" a Wine server alone, started by hand with the session's TMPDIR for its prefix spelt with a
# trailing slash; "no tmp" the session's own TMPDIR (with the socket through which Wine finds its
# server) removed once it runs.
declare -A restarts=(
  [tmpdir_same]="a|a|own|-"
  [tmpdir_other]="a|b|own|-"
  [tmpdir_none_later]="a|-|shared|-"
  [tmpdir_none_first]="-|b|shared|-"
  [link]="a|b|own|link"
  [slash]="a|b|shared|slash"
  [no_tmp]="-|a|own|no tmp"
)

case_restart() {
  local first other display how row before after status works left
  IFS='|' read -r first other display how <<<"${restarts[$1]}"
  row=": started from TMPDIR $first, then from $other ($display display, $how)"
  failures=0
  fail() { echo "FAILED$row: $*"; failures=$((failures + 1)); }
  if [ "$display" = shared ]; then shared_display; fi
  local link=$work/session-link
  # A server started by hand needs the prefix that a start of the session makes.
  if [ "$how" = slash ] && [ ! -f "$session/prefix/.borvane-ready" ]; then
    bash "$wine_session" start "$session"
    bash "$wine_session" stop "$session"
  fi
  case $how in
    link) ln -sfn "$session" "$link"; from "$first" bash "$wine_session" start "$link" ;;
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
  from "$other" bash "$wine_session" start "$session" 2>"$work/err.txt" || status=$?
  cat "$work/err.txt"
  after=$(servers | sort)
  [ $status != 0 ] || fail "a start over a running session succeeded"
  # A server started by hand is named as such.
  if [ "$how" = slash ]; then
    grep -q "^wine-session: $session has a Wine server for .* that no start of this script started (one started by hand): it was left as it is; stop it first" \
      "$work/err.txt" || fail "the start over a server started by hand did not say so"
  else
    grep -q "^wine-session: $session was started before and not stopped: .* still runs.*; stop it first" \
      "$work/err.txt" || fail "the start over a running session did not say why"
  fi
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
  if ! left=$(ended_within 60); then
    fail "after the stop, still running: $(paste -sd ' ' <<<"$left")"
  fi
  [ $failures = 0 ] || exit 1
}

# runs: the session started by another run, a process that goes on after the start (the start is
# its first step).
case_runs() {
  local before after status left
  # Global: the trap that ends it runs after this function.
  run=
  trap 'kill $run 2>/dev/null || true; bash "$wine_session" stop "$session"' EXIT
  other_run "$session"
  before=$(servers | sort)
  echo "the other run (pid $run) runs the session: $(paste -sd ' ' <<<"$before")"
  [ "$(grep -c '^wineserver ' <<<"$before")" = 1 ] && [ "$(grep -c '^Xvfb ' <<<"$before")" = 1 ] ||
    { echo "FAILED: not one Wine server and one Xvfb of the session"; exit 1; }
  # While it runs, a start and a stop of this run leave its session as it is and say so.
  local action
  for action in start stop; do
    status=0
    bash "$wine_session" $action "$session" 2>"$work/err.txt" || status=$?
    cat "$work/err.txt"
    [ $status != 0 ] || { echo "FAILED: the $action of a session that another run uses succeeded"; exit 1; }
    grep -q "^wine-session: $session is in use by another run that still runs (pid $run: .*): it was left as it is" \
      "$work/err.txt" || { echo "FAILED: the $action of a session that another run uses did not say so"; exit 1; }
    after=$(servers | sort)
    [ "$after" = "$before" ] || { echo "FAILED: the $action changed the other run's session to $(paste -sd ' ' <<<"$after")"; exit 1; }
  done
  # The other run is killed: it never stops its session. A start stops what it left, says so and
  # starts the session anew.
  kill -KILL $run
  wait $run 2>/dev/null || true
  bash "$wine_session" start "$session" 2>"$work/err.txt" || { cat "$work/err.txt"; echo "FAILED: the start after the run ended failed"; exit 1; }
  cat "$work/err.txt"
  grep -q "^wine-session: $session was left running by a run that has ended (pid $run): it is stopped first" \
    "$work/err.txt" || { echo "FAILED: the start did not say that it stopped what the ended run left"; exit 1; }
  after=$(servers | sort)
  echo "the session runs anew: $(paste -sd ' ' <<<"$after")"
  [ "$(grep -c '^wineserver ' <<<"$after")" = 1 ] && [ "$(grep -c '^Xvfb ' <<<"$after")" = 1 ] ||
    { echo "FAILED: not one Wine server and one Xvfb of the session"; exit 1; }
  [ -z "$(comm -12 <(echo "$before") <(echo "$after"))" ] ||
    { echo "FAILED: what the ended run left still runs: $(comm -12 <(echo "$before") <(echo "$after") | paste -sd ' ')"; exit 1; }
  runs_then_stops "the session started anew"
}

# killed_making, killed_started: a start that is killed (its process group, as a cancelled job
# ends it) from a shell that lives on, while Wine makes the session's prefix (its update mark is
# written) or once the session's Wine server has started, leaves nothing that fails the next
# start from that shell: it passes (making the prefix anew, or stopping what the killed start
# started), its session runs programs and its stop ends it. The display whose Xvfb was killed
# with the start is free again: its lock no longer names that Xvfb.
case_killed() {
  local moment=$1 xvfb= display status left=
  # Global: the trap that ends it runs after this function.
  group=
  if [ "$moment" = making ]; then rm -rf "$session/prefix"; fi
  rm -f "$work/killed.log" "$work/held"
  # Once its server runs, the start holds there until it is killed (BORVANE_SESSION_HOLD), so
  # that the kill meets it half way however busy the machine is.
  local hold=
  if [ "$moment" = started ]; then hold=$work/held; fi
  # A process group of its own (job control), so that the kill spares this shell, its caller.
  set -m
  BORVANE_SESSION_HOLD=$hold bash "$wine_session" start "$session" >"$work/killed.log" 2>&1 &
  group=$!
  set +m
  trap 'kill -KILL -- -$group 2>/dev/null || true; bash "$wine_session" stop "$session"' EXIT
  # A deadline for a busy machine: a new prefix takes minutes there.
  local deadline=$((SECONDS + 500))
  until case $moment in
          making) [ -e "$session/making/prefix/.update-timestamp" ] ;;
          started) [ -e "$work/held" ] ;;
        esac; do
    kill -0 $group 2>/dev/null && [ $SECONDS -lt $deadline ] ||
      { cat "$work/killed.log"; echo "FAILED: the start ended or took too long before the moment to kill it"; exit 1; }
    sleep 0.05
  done
  xvfb=$(cat "$session/xvfb.pid" 2>/dev/null) display=$(cat "$session/display" 2>/dev/null)
  [ "$moment" != started ] || grep -q '^wineserver ' <<<"$(servers)" ||
    { echo "FAILED: the start holds with no Wine server of its session running"; exit 1; }
  kill -KILL -- -$group
  wait $group 2>/dev/null || true
  echo "the start was killed ($moment; its display ${display:-none}, Xvfb ${xvfb:-none}); it said: $(paste -sd ' ' "$work/killed.log")"
  [ -n "$xvfb" ] && [ -n "$display" ] || { echo "FAILED: the killed start had no display of its own"; exit 1; }
  status=0
  bash "$wine_session" start "$session" 2>"$work/err.txt" || status=$?
  cat "$work/err.txt"
  [ $status = 0 ] || { echo "FAILED: the start after the killed one failed"; exit 1; }
  [ -f "$session/prefix/.borvane-ready" ] && [ ! -e "$session/making" ] ||
    { echo "FAILED: the prefix is not whole, or what was being made is left"; exit 1; }
  # The user's folders of a prefix that the start made lead into the session's home, not into the
  # folder where it was made.
  [ "$moment" != making ] ||
  left=$(find "$session/prefix/drive_c/users" -mindepth 2 -maxdepth 2 -type l ! -lname "$session/home*" -printf '%p -> %l ')
  [ -z "$left" ] || { echo "FAILED: user folders lead elsewhere: $left"; exit 1; }
  [ "$(tr -dc 0-9 <"/tmp/.X${display#:}-lock" 2>/dev/null)" != "$xvfb" ] ||
    { echo "FAILED: the lock of display $display still names the killed Xvfb $xvfb"; exit 1; }
  runs_then_stops "the session started after the killed one"
}

# beside: the run's session (the case's) and one beside it (WORK_DIR/beside), as a test's own
# session lies beside the run's in the build folder, started by other runs (processes that go on
# after the start) that are then killed before their stop. While such a run still runs, the run's
# stop leaves its session as it is; once it has ended, the run's start, and its stop, each stop
# what it left, saying so, and nothing of it runs afterwards.
case_beside() {
  local action status before after left
  # Global: the trap that stops it runs after this function.
  beside=$work/beside
  copy_prefix "$beside"
  # Global: the trap that ends it runs after this function.
  run=
  trap 'kill -KILL $run 2>/dev/null || true; bash "$wine_session" stop "$beside"; bash "$wine_session" stop "$session"' EXIT
  for action in start stop; do
    other_run "$beside"
    before=$(own_processes "$beside" | grep -E '^(Xvfb|wineserver) ' | sort)
    [ "$(grep -c '^wineserver ' <<<"$before")" = 1 ] ||
      { echo "FAILED: not one Wine server of the session beside: $before"; exit 1; }
    # While its run runs, the run's stop (and so its start: the two look alike) leaves it alone.
    if [ $action = start ]; then
      bash "$wine_session" stop "$session"
      after=$(own_processes "$beside" | grep -E '^(Xvfb|wineserver) ' | sort)
      [ "$after" = "$before" ] ||
        { echo "FAILED: the session beside, whose run still runs, was changed to: $after"; exit 1; }
    fi
    kill -KILL $run
    wait $run 2>/dev/null || true
    status=0
    bash "$wine_session" $action "$session" 2>"$work/err.txt" || status=$?
    cat "$work/err.txt"
    [ $status = 0 ] || { echo "FAILED: the $action beside the ended run's session failed"; exit 1; }
    grep -q "^wine-session: $beside was left running by a run that has ended (pid $run): it is stopped\$" \
      "$work/err.txt" || { echo "FAILED: the $action did not say that it stopped the ended run's session"; exit 1; }
    if ! left=$(ended_within 60 "$beside"); then
      echo "FAILED: after the $action, still running of the ended run's session: $(paste -sd ' ' <<<"$left")"
      exit 1
    fi
    if [ $action = start ]; then bash "$wine_session" stop "$session"; fi
    echo "the $action stopped the session that the ended run (pid $run) left beside it"
  done
  if ! left=$(ended_within 60); then
    echo "FAILED: after the stop, still running of the run's session: $(paste -sd ' ' <<<"$left")"
    exit 1
  fi
}

# other_run DIR: starts the session in DIR from another run, a process that goes on after the
# start (the start is its first step), as $run; returns once it has started.
other_run() {
  run=
  env BORVANE_CASE_WORK="$work" bash -c 'bash "$1" start "$2" && exec sleep 3600' - "$wine_session" "$1" &
  run=$!
  # A deadline for a busy machine: a start takes seconds, a new prefix about a minute.
  local deadline=$((SECONDS + 600))
  until [ "$(cat "/proc/$run/comm" 2>/dev/null)" = sleep ] || [ $SECONDS -ge $deadline ]; do
    kill -0 $run 2>/dev/null || { echo "FAILED: the other run's start failed"; exit 1; }
    sleep 0.1
  done
  [ "$(cat "/proc/$run/comm" 2>/dev/null)" = sleep ] || { echo "FAILED: the other run's start did not end"; exit 1; }
}

# A session's prefix (in DIR/prefix, by default the case's): a copy of the one that the case
# "prefix" made (in WORK_DIR/../prefix): a new prefix takes Wine a while to make, a copy a moment.
# Its drive C: is linked, not copied: Wine writes none of its files in place (nor do the cases);
# the files beside it (the registry, which Wine writes anew) are copied. A copy is made under
# another name and renamed, so that one that a killed run left half made is never taken for a
# prefix.
copy_prefix() {
  local made=$(dirname "$work")/prefix/session/prefix dir=${1:-$session}
  [ ! -d "$dir/prefix" ] || return 0
  [ -f "$made/.borvane-ready" ] ||
    { echo "FAILED: no prefix to copy at $made (the case \"prefix\" makes it)"; exit 1; }
  mkdir -p "$dir"
  rm -rf "$dir/prefix.new"
  mkdir "$dir/prefix.new"
  cp -al "$made/drive_c" "$dir/prefix.new/drive_c"
  find "$made" -mindepth 1 -maxdepth 1 ! -name drive_c -exec cp -a {} "$dir/prefix.new/" \;
  mv "$dir/prefix.new" "$dir/prefix"
}

# clear_case: what an earlier run of the case that was ended left is ended (the other runs that it
# started, its own Xvfb, the sessions in its folder: their runs have ended), and its folder is
# emptied, so that the case waits only for what it makes itself.
clear_case() {
  local pid entry dir
  local -a environment
  for pid in $(pgrep -f 'sleep 3600'); do
    { mapfile -d '' environment <"/proc/$pid/environ"; } 2>/dev/null || continue
    for entry in "${environment[@]}"; do
      if [ "$entry" = "BORVANE_CASE_WORK=$work" ]; then kill -KILL "$pid" 2>/dev/null || true; fi
    done
  done
  for pid in $(pgrep -x Xvfb); do
    if [ "$(readlink "/proc/$pid/fd/1" 2>/dev/null)" = "$work/shared-xvfb.log" ]; then kill "$pid"; fi
  done
  for dir in "$work"/*/; do
    [ -e "$dir/prefix" ] || [ -e "$dir/making" ] || [ -e "$dir/xvfb.log" ] || continue
    bash "$wine_session" stop "${dir%/}" ||
      { echo "FAILED: what an earlier run of the case left in ${dir%/} could not be stopped"; exit 1; }
  done
  find "$work" -mindepth 1 -delete
  mkdir -p "$session"
}

for case in "$@"; do
  if [ "$case" != prefix ]; then
    clear_case
    copy_prefix
  fi
  case $case in
    prefix)
      if [ ! -f "$session/prefix/.borvane-ready" ]; then
        bash "$wine_session" start "$session"
        bash "$wine_session" stop "$session"
      fi
      ;;
    setup) case_setup ;;
    display) case_display ;;
    runs) case_runs ;;
    killed_making) case_killed making ;;
    killed_started) case_killed started ;;
    beside) case_beside ;;
    *)
      [ -n "${restarts[$case]:-}" ] || { echo "wine_session_test: no case $case" >&2; exit 2; }
      case_restart "$case"
      ;;
  esac
  echo "wine-session: case $case passed"
done
