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
# stop:  ends what start started (the wineserver of each prefix, with its programs, and each Xvfb,
#        by its pid) and succeeds only when nothing of the session runs afterwards.
# Wine finds a prefix's server through TMPDIR: each session's programs, its start and its stop
# give Wine the session's own (wine-env.sh), so that they agree on its one server whatever TMPDIR
# the caller has. A session is known by what its prefix folder is, however its name is spelt
# (through a symbolic link, with a trailing slash): a server that runs for the session's prefix,
# also under another TMPDIR (a program started by hand, say) or after its socket folder was
# removed, is found by its environment: a start refuses it, a stop ends it by its pid.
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

# same_folder A B: A and B name one folder, however each is spelt (through a link, with a trailing
# slash): the same device and inode, or, where one of them is gone, the same path once every link
# is resolved.
same_folder() {
  local a b
  if a=$(stat -L -c %d:%i -- "$1" 2>/dev/null) && b=$(stat -L -c %d:%i -- "$2" 2>/dev/null); then
    [ "$a" = "$b" ]
  else
    [ "$(realpath -m -- "$1")" = "$(realpath -m -- "$2")" ]
  fi
}

# prefix_processes [servers]: "PID NAME" of each Wine process of $WINEPREFIX (its servers and its
# programs; with "servers", its servers alone), found by the prefix in its environment, whatever
# spelling of the prefix and whatever TMPDIR it was started with. Fails when one's environment
# cannot be read. (Wine processes of other prefixes may be many: each prefix is looked at once.)
prefix_processes() {
  local link exe pid entry prefix name
  local -a environment
  local -A ours=()
  while read -r link exe; do
    pid=${link#/proc/} pid=${pid%/exe}
    case ${exe##*/} in
      wineserver*) ;;
      wine*) [ "${1:-}" != servers ] || continue ;;
      *) continue ;;
    esac
    if ! { mapfile -d '' environment <"/proc/$pid/environ"; } 2>/dev/null; then
      # A process that ended meanwhile is no process of the prefix.
      alive "$pid" || continue
      echo "wine-session: cannot read the environment of the Wine process $pid" >&2
      return 1
    fi
    prefix=
    for entry in "${environment[@]}"; do
      case $entry in WINEPREFIX=*) prefix=${entry#WINEPREFIX=} ;; esac
    done
    [ -n "$prefix" ] || continue
    if [ -z "${ours[$prefix]:-}" ]; then
      ours[$prefix]=no
      if same_folder "$prefix" "$WINEPREFIX"; then ours[$prefix]=yes; fi
    fi
    if [ "${ours[$prefix]}" = yes ]; then
      name=${exe##*/}
      { read -r name <"/proc/$pid/comm"; } 2>/dev/null || true
      echo "$pid $name"
    fi
  done < <(find /proc -mindepth 2 -maxdepth 2 -name exe -lname '*/wine*' -printf '%p %l\n' 2>/dev/null)
}

# end_server PID: ends a Wine server by its process id, as "wineserver -k" does (SIGINT: the
# server ends its programs, then itself), and waits for it; one that is still there after a while
# is killed. Wine finds a server through its socket folder under TMPDIR, which a server started
# with another TMPDIR, or whose folder was removed, does not share with this script: its pid does.
# Fails when the server still runs.
end_server() {
  local pid=$1 signal deadline
  for signal in INT KILL; do
    kill -$signal "$pid" 2>/dev/null || true
    # A deadline for a busy machine: a server usually ends its programs and itself within 2 s.
    deadline=$((SECONDS + 30))
    while [ $SECONDS -lt $deadline ]; do
      alive "$pid" || return 0
      sleep 0.1
    done
  done
  ! alive "$pid"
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
  servers=$(prefix_processes servers)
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

# stop_session DIR: fails, saying what, when something of the session still runs after it.
stop_session() (
  session=$1
  . "$scripts/wine-env.sh"
  local processes pid name status=0
  processes=$(prefix_processes servers) || status=1
  while read -r pid name; do
    [ -n "$pid" ] || continue
    if ! end_server "$pid"; then
      echo "wine-session: the Wine server $pid of $WINEPREFIX was not ended" >&2
      status=1
    fi
  done <<<"$processes"
  # The prefix's programs end with their server; a deadline for a busy machine.
  local deadline=$((SECONDS + 30))
  while :; do
    if ! processes=$(prefix_processes); then status=1; break; fi
    [ -n "$processes" ] && [ $SECONDS -lt $deadline ] || break
    sleep 0.1
  done
  if [ -n "$processes" ]; then
    echo "wine-session: Wine processes of $WINEPREFIX still run after its stop:" \
         "$(paste -sd ' ' <<<"$processes")" >&2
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
