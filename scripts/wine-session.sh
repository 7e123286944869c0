#!/usr/bin/env bash
# Starts or stops the Wine sessions of a test run:
#   wine-session.sh start|stop SESSION_DIR [SCREENS]
# start: the run's session in SESSION_DIR and, for the tests that drive windows, SCREENS more
#        (none by default) in SESSION_DIR/screen1 ... screenN. Each is a private prefix (created
#        once), an Xvfb display and a persistent wineserver, so that each test program starts in a
#        fraction of a second. A window test runs alone in the screen session that ctest gives it
#        (see tests/CMakeLists.txt and wine-run.sh). The run's session uses DISPLAY when it is set;
#        a screen session always has an Xvfb of its own, so that no other window shows on it.
#        A session that was started before and not stopped (its Xvfb or its wineserver still
#        runs, after a run that was killed, say) is not started over: the start says so and fails.
#        A start that fails leaves nothing of its own running: a session ends what it started, and
#        the sessions that did start are stopped again.
# stop:  ends exactly what start started (the wineserver of each prefix, each Xvfb by its pid).
# Wine finds a prefix's server through TMPDIR: each session's programs, its start and its stop
# give Wine the session's own (wine-env.sh), so that they agree on its one server whatever TMPDIR
# the caller has. A server that runs for the session's prefix under another TMPDIR (a program
# started by hand, say) is found by its environment: a start refuses it, a stop ends it.
set -euo pipefail
action=$1 session=$2 screens=${3:-0}
mkdir -p "$session"
session=$(cd "$session" && pwd) root=$session
scripts=$(cd "$(dirname "$0")" && pwd)
wineserver=/usr/lib/wine/wineserver64
[ -x $wineserver ] || wineserver=$(command -v wineserver)

# start_display DIR shared|own: writes the display of the session into DIR/display.
start_display() {
  local dir=$1 n
  if [ "$2" = shared ] && [ -n "${DISPLAY:-}" ]; then echo "$DISPLAY" > "$dir/display"; return; fi
  # One session at a time, of this run or of any other on the machine, looks for a free number;
  # a number that another server holds (also one that is not visible in /tmp) fails to start, and
  # the next is tried. The display is ours once its lock file names our server.
  (
    flock 8
    for n in $(seq 90 190); do
      [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
      # -noreset: a server that resets when its last client leaves refuses a client that
      # connects at that moment (a program starting as another ends).
      Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset </dev/null >"$dir/xvfb.log" 2>&1 8>&- &
      local pid=$!
      # A deadline for a busy machine: the server usually starts in a fraction of a second.
      for _ in $(seq 1 1200); do
        kill -0 $pid 2>/dev/null || break
        if [ -e "/tmp/.X11-unix/X$n" ] && [ "$(tr -dc 0-9 <"/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ]; then
          echo $pid > "$dir/xvfb.pid"
          echo ":$n" > "$dir/display"
          exit 0
        fi
        sleep 0.05
      done
      kill $pid 2>/dev/null || true
    done
    echo "wine-session: could not start Xvfb for $dir" >&2
    exit 1
  ) 8>/tmp/borvane-xvfb.lock
}

# alive PID: the process runs (an ended one whose parent has not yet collected it does not).
alive() {
  local state
  state=$(ps -o stat= -p "$1") && [ "${state:0:1}" != Z ]
}

# session_xvfb DIR: the pid of the session's Xvfb, when its pid file names an Xvfb that still
# serves the session's display (not a process that got the number since).
session_xvfb() {
  local pid
  [ -f "$1/xvfb.pid" ] && [ -f "$1/display" ] && pid=$(cat "$1/xvfb.pid") && alive "$pid" &&
    [ "$(cat "/proc/$pid/comm")" = Xvfb ] &&
    [ "$(tr '\0' ' ' <"/proc/$pid/cmdline" | cut -d ' ' -f 2)" = "$(cat "$1/display")" ] &&
    echo "$pid"
}

# prefix_servers: "PID TMPDIR" of each Wine server that runs for $WINEPREFIX, whatever TMPDIR it
# was started with (TMPDIR empty: none, that is /tmp). Fails when one's environment cannot be read.
prefix_servers() {
  local pid environment
  for pid in $(pgrep -x 'wineserver(64)?'); do
    if ! environment=$(tr '\0' '\n' 2>&1 <"/proc/$pid/environ"); then
      # A server that ended meanwhile is no server of the prefix.
      alive "$pid" || continue
      echo "wine-session: cannot read the environment of the Wine server $pid: $environment" >&2
      return 1
    fi
    if grep -qxF "WINEPREFIX=$WINEPREFIX" <<<"$environment"; then
      echo "$pid $(sed -n 's/^TMPDIR=//p' <<<"$environment")"
    fi
  done
}

# start_session DIR shared|own
start_session() (
  session=$1
  mkdir -p "$session"
  . "$scripts/wine-env.sh"
  # The Xvfb of an earlier start of this session that was not stopped: left running and named,
  # not taken over or orphaned.
  local pid
  if pid=$(session_xvfb "$session"); then
    echo "wine-session: $session was started before and not stopped: its Xvfb (pid $pid) still runs;" \
         "stop it first (wine-session.sh stop $root)" >&2
    exit 1
  fi
  local servers
  servers=$(prefix_servers)
  if [ -n "$servers" ]; then
    echo "wine-session: $session was started before and not stopped: a Wine server still runs for" \
         "$WINEPREFIX (pid $(cut -d ' ' -f 1 <<<"$servers" | paste -sd ' ')); stop it first" \
         "(wine-session.sh stop $root)" >&2
    exit 1
  fi
  mkdir -p "$WINEPREFIX"
  # What this start started is ended again when it fails; what it could not end is said (an Xvfb
  # that is gone already needs no end).
  local own_server=0 own_xvfb=
  end_own() {
    if [ $own_server = 1 ] && ! $wineserver -k; then
      echo "wine-session: the Wine server that this start started for $WINEPREFIX did not end" >&2
    fi
    if [ -n "$own_xvfb" ]; then
      if ! kill "$own_xvfb" 2>/dev/null && kill -0 "$own_xvfb" 2>/dev/null; then
        echo "wine-session: the Xvfb that this start started (pid $own_xvfb) did not end" >&2
      fi
      rm -f "$session/xvfb.pid" "$session/display"
    fi
  }
  trap 'if [ $? != 0 ]; then end_own; fi' EXIT
  # Detached from our output, so that whoever runs this script does not wait for the server. It
  # ends with status 2 when a server already runs for the prefix.
  local status=0
  $wineserver -p </dev/null >"$session/wineserver.log" 2>&1 || status=$?
  if [ $status = 2 ]; then
    echo "wine-session: $session was started before and not stopped: a Wine server still runs for" \
         "$WINEPREFIX; stop it first (wine-session.sh stop $root)" >&2
    exit 1
  elif [ $status != 0 ]; then
    echo "wine-session: the Wine server of $session did not start (status $status):" \
         "$(paste -sd ' ' "$session/wineserver.log")" >&2
    exit 1
  fi
  own_server=1
  start_display "$session" "$2"
  # An Xvfb of its own, unless the session shares the caller's display.
  if [ "$2" = own ] || [ -z "${DISPLAY:-}" ]; then own_xvfb=$(cat "$session/xvfb.pid"); fi
  export DISPLAY=$(cat "$session/display")
  # Started as every program is (wine-run.sh): a start that Wine failed is tried again. On the
  # session's own log: the run's output and error, and what wine-run.sh said of a failure.
  run() {
    if ! CTEST_RESOURCE_GROUP_0_SCREENS= bash "$scripts/wine-run.sh" "$session" "$@" \
         </dev/null >>"$session/wineboot.log" 2>&1; then
      echo "wine-session: $* failed in $session (see $session/wineboot.log):" >&2
      grep '^wine-run.sh: ' "$session/wineboot.log" | tail -n 3 >&2
      return 1
    fi
  }
  : >"$session/wineboot.log"
  if [ ! -f "$WINEPREFIX/.borvane-ready" ]; then
    run wineboot -i
    touch "$WINEPREFIX/.borvane-ready"
  else
    # Start Wine's system processes now, detached from our output: when a test program started
    # them, they would hold its output open until the session ends.
    run wineboot
  fi
  # Dialogs and wizards name the face "Arial": let Wine find it as Liberation Sans, which has
  # the same metrics, so that dialog units convert to the same pixels as on Windows.
  if [ ! -f "$WINEPREFIX/.borvane-fonts" ]; then
    run reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d "Liberation Sans" /f
    touch "$WINEPREFIX/.borvane-fonts"
  fi
)

# stop_session DIR: fails, saying what, when a server of the session's prefix does not end.
stop_session() (
  session=$1
  . "$scripts/wine-env.sh"
  local servers pid dir status=0
  servers=$(prefix_servers) || status=1
  # Each server is ended through the TMPDIR it was started with (the session's own, but for one
  # started by hand); "wineserver -k" returns once the server has ended.
  local with
  while read -r pid dir; do
    [ -n "$pid" ] || continue
    if [ -n "$dir" ]; then with=(env TMPDIR="$dir"); else with=(env -u TMPDIR); fi
    # A server that ended by itself meanwhile needs no end.
    if ! "${with[@]}" $wineserver -k && alive "$pid"; then
      echo "wine-session: the Wine server $pid of $WINEPREFIX (TMPDIR ${dir:-unset}) was not ended" >&2
      status=1
    fi
  done <<<"$servers"
  servers=$(prefix_servers) || status=1
  if [ -n "$servers" ]; then
    echo "wine-session: the Wine server of $WINEPREFIX still runs after its stop:" \
         "$(paste -sd ' ' <<<"$servers")" >&2
    status=1
  fi
  if pid=$(session_xvfb "$session") && ! kill "$pid"; then
    echo "wine-session: the Xvfb of $session (pid $pid) did not end" >&2
    status=1
  fi
  rm -f "$session/xvfb.pid" "$session/display"
  exit $status
)

case $action in
  start)
    # Side by side: a new prefix takes a while to create.
    pids=() dirs=()
    start_session "$session" shared & pids+=($!) dirs+=("$session")
    for n in $(seq 1 "$screens"); do
      start_session "$session/screen$n" own & pids+=($!) dirs+=("$session/screen$n")
    done
    status=0 started=()
    for i in "${!pids[@]}"; do
      if wait "${pids[$i]}"; then started+=("${dirs[$i]}"); else status=1; fi
    done
    # All or nothing: the sessions that started are stopped again when another did not.
    if [ $status != 0 ]; then
      for dir in "${started[@]}"; do stop_session "$dir" || status=1; done
    fi
    exit $status
    ;;
  stop)
    # Every session is stopped, also after one whose stop failed.
    status=0
    stop_session "$session" || status=1
    for dir in "$session"/screen*/; do
      if [ -d "$dir" ]; then stop_session "${dir%/}" || status=1; fi
    done
    exit $status
    ;;
  *) echo "usage: wine-session.sh start|stop DIR [SCREENS]" >&2; exit 2 ;;
esac
