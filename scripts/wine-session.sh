#!/usr/bin/env bash
# Starts or stops the Wine sessions of a test run:
#   wine-session.sh start|stop SESSION_DIR [SCREENS]
# start: the run's session in SESSION_DIR and, for the tests that drive windows, SCREENS more
#        (none by default) in SESSION_DIR/screen1 ... screenN. Each is a private prefix (created
#        once, whole or not at all: see make_prefix), an Xvfb display and a persistent wineserver,
#        so that each test program starts in a fraction of a second. A window test runs alone in
#        the screen session that ctest gives it (see tests/CMakeLists.txt and wine-run.sh). The
#        run's session uses DISPLAY when it is set; a screen session always has an Xvfb of its own,
#        so that no other window shows on it. A display number whose Xvfb was killed (its lock
#        names a process that no longer runs) is free again for a start, and its stop frees it.
#        A session that a run which has ended left running (one killed by a time limit, a
#        cancelled job or a closed terminal before its stop), or that a start of the caller's own
#        left half started (it was killed from a shell that goes on), is stopped, said, and
#        started anew. A session that another run which still runs uses is left as it is: the
#        start says so and fails. One that the caller itself started and did not stop, or whose
#        Wine server or Xvfb no start of this script started (one started by hand), is not started
#        over either: the start names it and fails. A start that fails leaves nothing of its own
#        running: a session ends what it started, and the sessions that did start are stopped
#        again.
# stop:  ends what start started (the wineserver of each prefix, with its programs, and each Xvfb,
#        by its pid) and succeeds only when nothing of the session runs afterwards; a session that
#        another run which still runs uses is left as it is, and the stop fails, saying so.
# A run is the process that calls this script: ctest for a test run (its fixtures
# wine_session_start and wine_session_stop), the main job's or a test's own script otherwise.
# Every process that a start starts (the Wine server, Wine's system processes, the Xvfb) carries
# the run in its environment (BORVANE_SESSION_OWNER, the run's pid and start time), so that a
# later start or stop knows whose a running session is, and whether that run still runs.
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

# The run of this start or stop (see above): set below, once identity is defined.
caller=

# free_dead_displays: removes the lock file and socket of each display number whose lock names a
# process that no longer runs (an Xvfb that was killed, with the run that started it, before it
# could remove them), so that the number is free again. X servers take such a lock for stale
# themselves; a lock that names a running process, and a socket without a lock (a server that
# this machine's /tmp does not show), are left alone. Called with the displays' lock (fd 8) held.
free_dead_displays() {
  local n pid
  for n in $(seq 90 190); do
    [ -e "/tmp/.X$n-lock" ] || continue
    pid=$(tr -dc 0-9 <"/tmp/.X$n-lock" 2>/dev/null) || continue
    # An empty lock is one that its server is still writing.
    [ -n "$pid" ] && ! runs "$pid" || continue
    rm -f "/tmp/.X11-unix/X$n" "/tmp/.X$n-lock"
  done
}

# runs PID: whether the process runs. One that has ended but that its parent has not reaped yet
# (a zombie: an Xvfb killed with the start that started it waits for the system's first process,
# which may take its time) runs no more, though signals still reach its id.
runs() {
  local stat
  kill -0 "$1" 2>/dev/null || [ -e "/proc/$1" ] || return 1
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  # The state follows the program's name, which is in brackets and may hold blanks.
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# start_display DIR shared|own: writes the display of the session into DIR/display.
start_display() {
  local dir=$1 n
  if [ "$2" = shared ] && [ -n "${DISPLAY:-}" ]; then echo "$DISPLAY" > "$dir/display"; return; fi
  # One session at a time, of this run or of any other on the machine, looks for a free number;
  # a number that another server holds (also one that is not visible in /tmp) fails to start, and
  # the next is tried. The display is ours once its lock file names our server.
  (
    flock 8
    free_dead_displays
    for n in $(seq 90 190); do
      [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
      # -noreset: a server that resets when its last client leaves refuses a client that
      # connects at that moment (a program starting as another ends).
      Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset </dev/null >"$dir/xvfb.log" 2>&1 8>&- 9>&- &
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

# session_xvfb DIR: the pid of each Xvfb of the session: those whose output goes to its log
# (also one that a start killed before it wrote the pid file started, and one whose session
# folder was deleted while it ran).
session_xvfb() {
  local pid log
  log=$(realpath -m -- "$1/xvfb.log")
  for pid in $(pgrep -x Xvfb); do
    # (Its log's name as the system gives it once the session's folder was deleted.)
    case $(readlink "/proc/$pid/fd/1" 2>/dev/null) in
      "$log" | "$log (deleted)") if alive "$pid"; then echo "$pid"; fi ;;
    esac
  done
}

# identity PID: "PID:TICKS", the process and when it started (clock ticks since boot), so that a
# later process that got the same pid is not taken for it; fails when no such process runs.
identity() {
  local stat fields
  stat=$(cat "/proc/$1/stat" 2>/dev/null) && alive "$1" || return 1
  # The fields after the command's name, which may hold blanks and brackets: the start time is
  # the 22nd field of the whole line, the 20th of these.
  read -ra fields <<<"${stat##*) }"
  echo "$1:${fields[19]}"
}

# owner_of PID: the run that started the session process PID (its BORVANE_SESSION_OWNER, see
# below); empty for a process that no start of this script started. Fails when the process's
# environment cannot be read (it ended meanwhile, say).
owner_of() {
  local entry
  local -a environment
  { mapfile -d '' environment <"/proc/$1/environ"; } 2>/dev/null || return 1
  for entry in "${environment[@]}"; do
    case $entry in BORVANE_SESSION_OWNER=*) echo "${entry#BORVANE_SESSION_OWNER=}"; return ;; esac
  done
}

# run_name OWNER: how a message names the run OWNER (its pid and command line).
run_name() {
  local pid=${1%%:*}
  echo "pid $pid: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c 1-120)"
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

# end_process PID SIGNAL: ends a process with SIGNAL and waits for it; one that is still there
# after a while is killed. A Wine server is ended by its process id as "wineserver -k" does (INT:
# the server ends its programs, then itself): Wine finds a server through its socket folder under
# TMPDIR, which a server started with another TMPDIR, or whose folder was removed, does not share
# with this script; its pid does. Fails when the process still runs.
end_process() {
  local pid=$1 signal deadline
  for signal in $2 KILL; do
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

# holders DIR: "PID NAME OWNER" of each process that holds the session (in DIR, with wine-env.sh
# sourced): its Xvfb and the Wine servers of its prefix, OWNER "-" for one that no start of this
# script started (a server started by hand, say). Fails when a process cannot be looked at.
holders() {
  local pid name owner servers
  servers=$(prefix_processes servers) || return 1
  while read -r pid name; do
    [ -n "$pid" ] || continue
    # One that ended meanwhile holds nothing; one that runs and cannot be looked at fails.
    if owner=$(owner_of "$pid"); then
      echo "$pid $name ${owner:--}"
    elif alive "$pid"; then
      echo "wine-session: cannot read the environment of $name (pid $pid) of $1" >&2
      return 1
    fi
  done < <(for pid in $(session_xvfb "$1"); do echo "$pid Xvfb"; done; echo "$servers")
}

# other_run LIST: the first owner in the holders' LIST that is another run than this script's
# caller and still runs.
other_run() {
  local pid name owner
  while read -r pid name owner; do
    [ -n "$pid" ] && [ "$owner" != - ] && [ "$owner" != "$caller" ] || continue
    if [ "$(identity "${owner%%:*}")" = "$owner" ]; then echo "$owner"; return; fi
  done <<<"$1"
}

# lock_session DIR: one start or stop of the session at a time, also of two runs; held until the
# (sub)shell ends. Every process that outlives the start is started without it (9>&-).
lock_session() {
  exec 9>"$1/lock"
  flock 9
}

# enter_session DIR: in the (sub)shell of one start or stop, the session's environment and lock,
# and in $list what holds the session (holders); fails, saying so, when another run that still
# runs uses it: that run's session is left as it is.
enter_session() {
  session=$1
  mkdir -p "$session"
  . "$scripts/wine-env.sh"
  lock_session "$session"
  list=$(holders "$session") || return 1
  local other
  other=$(other_run "$list")
  if [ -n "$other" ]; then
    echo "wine-session: $session is in use by another run that still runs ($(run_name "$other")):" \
         "it was left as it is" >&2
    return 1
  fi
}

# start_session DIR shared|own
start_session() (
  local list pid name owner
  enter_session "$1" || exit 1
  # What this run started and did not stop, or what no start started, is left running and named,
  # not taken over; what a run that has ended left (it was killed before its stop) is stopped
  # first.
  # A start of this run that was ended half way (killed from a shell that goes on) wrote no mark of
  # its end (SESSION/started, of the run that started the session): what it left is stopped too.
  local half=
  if [ "$(cat "$session/started" 2>/dev/null)" != "$caller" ]; then half=$caller; fi
  while read -r pid name owner; do
    [ -n "$pid" ] && [ "$owner" != "$half" ] || continue
    if [ "$owner" = - ]; then
      echo "wine-session: $session has a$([ "$name" = Xvfb ] && echo "n Xvfb" || echo " Wine server for $WINEPREFIX")" \
           "(pid $pid) that no start of this script started (one started by hand): it was left as it is;" \
           "stop it first (wine-session.sh stop $root)" >&2
      exit 1
    elif [ "$owner" = "$caller" ]; then
      if [ "$name" = Xvfb ]; then
        echo "wine-session: $session was started before and not stopped: its Xvfb (pid $pid) still runs;" \
             "stop it first (wine-session.sh stop $root)" >&2
      else
        echo "wine-session: $session was started before and not stopped: a Wine server still runs for" \
             "$WINEPREFIX (pid $pid); stop it first (wine-session.sh stop $root)" >&2
      fi
      exit 1
    fi
  done <<<"$list"
  if [ -n "$list" ]; then
    if grep -q " $caller\$" <<<"$list"; then
      echo "wine-session: $session was left half started by a start of this run that was ended: it is" \
           "stopped first" >&2
    else
      echo "wine-session: $session was left running by a run that has ended (pid" \
           "$(cut -d ' ' -f 3 <<<"$list" | cut -d : -f 1 | sort -u | paste -sd ' ')): it is stopped first" >&2
    fi
    end_session "$session" || exit 1
  fi
  # Every process that this start starts carries its run (see BORVANE_SESSION_OWNER above).
  export BORVANE_SESSION_OWNER=$caller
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
    # What runs of a prefix that this start was making ends, and the folder goes.
    if [ -e "$session/making" ]; then clear_making "$session/making" || true; fi
  }
  trap 'if [ $? != 0 ]; then end_own; fi' EXIT
  start_display "$session" "$2"
  # An Xvfb of its own, unless the session shares the caller's display.
  if [ "$2" = own ] || [ -z "${DISPLAY:-}" ]; then own_xvfb=$(cat "$session/xvfb.pid"); fi
  export DISPLAY=$(cat "$session/display")
  : >"$session/wineboot.log"
  # A prefix is there whole or not at all (make_prefix).
  if [ ! -f "$WINEPREFIX/.borvane-ready" ]; then make_prefix; fi
  rm -rf "$session/making"
  # Detached from our output, so that whoever runs this script does not wait for the server. It
  # ends with status 2 when a server already runs for the prefix.
  local status=0
  $wineserver -p </dev/null >"$session/wineserver.log" 2>&1 9>&- || status=$?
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
  # A test of a start that is ended half way holds it here, its server running and nothing more
  # done, until it is ended: the start makes the file that BORVANE_SESSION_HOLD names, then waits.
  if [ -n "${BORVANE_SESSION_HOLD:-}" ]; then
    : >"$BORVANE_SESSION_HOLD"
    while :; do sleep 1; done
  fi
  # Start Wine's system processes now, detached from our output: when a test program started
  # them, they would hold its output open until the session ends.
  run_step "$session" wineboot
  # A prefix made before its set-up included the fonts' replacement gets it now.
  if [ ! -f "$WINEPREFIX/.borvane-fonts" ]; then
    replace_fonts "$session"
    touch "$WINEPREFIX/.borvane-fonts"
  fi
  echo "$caller" >"$session/started"
)

# run_step DIR PROGRAM [ARGS...]: a step of a start, run in the session (or the prefix being made)
# in DIR, started as every program is (wine-run.sh): a start that Wine failed is tried again. On the
# session's own log: the step's output and error, and what wine-run.sh said of a failure.
run_step() {
  local dir=$1
  shift
  if ! CTEST_RESOURCE_GROUP_0_SCREENS= bash "$scripts/wine-run.sh" "$dir" "$@" \
       </dev/null >>"$session/wineboot.log" 2>&1 9>&-; then
    echo "wine-session: $* failed in $dir (see $session/wineboot.log):" >&2
    grep '^wine-run.sh: ' "$session/wineboot.log" | tail -n 3 >&2
    return 1
  fi
}

# replace_fonts DIR: dialogs and wizards name the face "Arial": Wine finds it as Liberation Sans,
# which has the same metrics, so that dialog units convert to the same pixels as on Windows.
replace_fonts() {
  run_step "$1" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d "Liberation Sans" /f
}

# make_prefix: makes the session's prefix ($WINEPREFIX) whole or not at all. Wine takes any prefix
# folder for a made one, also one whose making was ended half way, and never completes it: so it
# is made under another name (SESSION/making/prefix), with its set-up, and renamed once its Wine
# server has ended (its registry is on disk then). What a start that was ended while making it
# left (that folder, its Wine server and programs) is ended and removed first, and so is a prefix
# that has no .borvane-ready (one that an earlier form of this script left half made): nothing
# runs for it, as its session's servers were ended or refused before.
make_prefix() (
  local final=$WINEPREFIX making=$session/making
  if [ -e "$making" ]; then
    echo "wine-session: $making was left by a start that was ended while it made the prefix: it is removed" >&2
  fi
  if [ -e "$final" ]; then
    echo "wine-session: $final was left half made (it has no .borvane-ready): it is removed" >&2
  fi
  clear_making "$making"
  rm -rf "$final"
  mkdir -p "$making"
  # The environment of the prefix being made; the session's own log.
  local log_session=$session
  session=$making
  . "$scripts/wine-env.sh"
  session=$log_session
  local from=${BORVANE_PREFIX_FROM:-}
  if [ -n "$from" ] && [ -f "$from/.borvane-ready" ]; then
    # A copy of a made prefix (the run's session's, for its screens): Wine makes one in a minute
    # or more on a busy machine, a copy takes seconds. Wine replaces its registry files whole when
    # it saves them, so that a copy taken while its server runs has each as one save left it. The
    # name of the server's socket folder is the copy's own, made anew.
    cp -a "$from" "$WINEPREFIX"
    rm -f "$WINEPREFIX/wineserver"
  else
    run_step "$making" wineboot -i
    replace_fonts "$making"
    # The server ends a moment after its last program (Wine's system processes end once no other
    # program runs), saving the registry. A deadline for a busy machine.
    if ! timeout 600 $wineserver -w 9>&-; then
      # The start's end (end_own) ends it, with what runs of the prefix being made.
      echo "wine-session: the Wine server of the prefix being made for $session did not end" \
           "within 600 s; it is ended with the prefix being made" >&2
      exit 1
    fi
  fi
  # The user's folders (Desktop, Documents, Music, ...) are links into the home folder of the
  # session that made the prefix (SESSION/home, or the copied prefix's session's): they are made to
  # lead into this session's own, which is there for good.
  local link target made_in=$making
  if [ -n "$from" ] && [ -f "$from/.borvane-ready" ]; then made_in=$(dirname "$from"); fi
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    case $target in "$made_in"/*) ln -sfn "$session/${target#"$made_in"/}" "$link" ;; esac
  done < <(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -type l -print0)
  touch "$WINEPREFIX/.borvane-ready" "$WINEPREFIX/.borvane-fonts"
  mv -T "$WINEPREFIX" "$final"
)

# clear_making DIR: ends what runs for the prefix being made in DIR (left by a start that was
# ended) and removes the folder.
clear_making() {
  [ -e "$1" ] || return 0
  (
    session=$1
    . "$scripts/wine-env.sh"
    end_session
  ) || { echo "wine-session: what a start left of the prefix it was making in $1 could not be ended" >&2; return 1; }
  rm -rf "$1"
}

# end_session DIR: ends every process of the session (in DIR, with wine-env.sh sourced); fails,
# saying what, when something of it still runs afterwards.
end_session() {
  local processes pid name status=0
  processes=$(prefix_processes servers) || status=1
  while read -r pid name; do
    [ -n "$pid" ] || continue
    if ! end_process "$pid" INT; then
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
  for pid in $(session_xvfb "$session"); do
    if ! end_process "$pid" TERM; then
      echo "wine-session: the Xvfb of $session (pid $pid) did not end" >&2
      status=1
    fi
  done
  rm -f "$session/xvfb.pid" "$session/display" "$session/started"
  # A display whose Xvfb was killed (with a run, before it could remove its lock) is free again.
  ( flock 8 && free_dead_displays ) 8>/tmp/borvane-xvfb.lock
  return $status
}

# session_processes: "PID KIND OWNER DIR" of every session process on the machine that a start of
# this script may have started: each Xvfb (DIR: the folder of its log) and each Wine server (DIR:
# the session of its prefix, also of one being made in SESSION/making); OWNER is its
# BORVANE_SESSION_OWNER, "-" for none. A process that ends meanwhile is left out; fails when one
# that still runs cannot be looked at.
session_processes() {
  local pid link exe entry prefix owner dir
  local -a environment
  while read -r link exe; do
    pid=${link#/proc/} pid=${pid%/exe}
    if ! { mapfile -d '' environment <"/proc/$pid/environ"; } 2>/dev/null; then
      alive "$pid" || continue
      echo "wine-session: cannot read the environment of ${exe##*/} (pid $pid)" >&2
      return 1
    fi
    prefix= owner=-
    for entry in "${environment[@]}"; do
      case $entry in
        WINEPREFIX=*) prefix=${entry#WINEPREFIX=} ;;
        BORVANE_SESSION_OWNER=?*) owner=${entry#BORVANE_SESSION_OWNER=} ;;
      esac
    done
    case ${exe##*/} in
      Xvfb)
        if ! dir=$(readlink "/proc/$pid/fd/1" 2>/dev/null); then
          # One without an output (its folder of descriptors read, no 1 in it) writes no log.
          if ls "/proc/$pid/fd" >/dev/null 2>&1 && [ ! -e "/proc/$pid/fd/1" ]; then continue; fi
          alive "$pid" || continue
          echo "wine-session: cannot read where the Xvfb $pid writes its log" >&2
          return 1
        fi
        dir=${dir% (deleted)}
        case $dir in */xvfb.log) echo "$pid Xvfb $owner ${dir%/xvfb.log}" ;; esac
        ;;
      wineserver*)
        [ -n "$prefix" ] || continue
        dir=$(dirname "$(realpath -m -- "$prefix")")
        echo "$pid wineserver $owner ${dir%/making}"
        ;;
    esac
  done < <(find /proc -mindepth 2 -maxdepth 2 -name exe \( -lname '*/wineserver*' -o -lname '*/Xvfb' \) \
             -printf '%p %l\n' 2>/dev/null)
}

# stop_ended DIR: stops the session in DIR when what runs of it was left by runs that have ended
# (killed before their stop), saying so; a session that a run which still runs uses, or that no
# start of this script started, is left as it is. Fails when something of it could not be ended.
stop_ended() (
  session=$1
  . "$scripts/wine-env.sh"
  lock_session "$session"
  # Looked at again under the session's lock: a run that still runs may have started it since.
  local pid kind owner dir ended= list
  list=$(session_processes) || exit 1
  while read -r pid kind owner dir; do
    [ -n "$pid" ] && [ "$dir" = "$session" ] && [ "$owner" != - ] || continue
    if [ "$(identity "${owner%%:*}")" = "$owner" ]; then exit 0; fi
    ended+="${owner%%:*}"$'\n'
  done <<<"$list"
  [ -n "$ended" ] || exit 0
  echo "wine-session: $session was left running by a run that has ended (pid" \
       "$(sort -u <<<"${ended%$'\n'}" | paste -sd ' ')): it is stopped" >&2
  local status=0
  end_session "$session" || status=1
  # What a start of that run was making, which a start of the session would remove.
  if [ -e "$session/making" ]; then
    ( session=$session/making && . "$scripts/wine-env.sh" && end_session "$session" ) || status=1
  fi
  exit $status
)

# stop_ended_beside DIR: the sessions beside DIR (in the folder that holds it, at any depth: a
# test's own sessions under a run's build folder) that runs which have ended left running are
# stopped (stop_ended); DIR and its screens are the caller's own to start or stop. Fails when one
# of them could not be stopped.
stop_ended_beside() {
  local own=$(cd "$1" && pwd -P) status=0 pid kind owner dir list
  local parent=${own%/*}
  local -A ended=()
  list=$(session_processes) || return 1
  while read -r pid kind owner dir; do
    [ -n "$pid" ] || continue
    case $dir in "$own" | "$own"/screen*) continue ;; "$parent"/*) ;; *) continue ;; esac
    [ "$owner" != - ] && [ "$(identity "${owner%%:*}")" != "$owner" ] || continue
    ended[$dir]=1
  done <<<"$list"
  for dir in "${!ended[@]}"; do
    stop_ended "$dir" || status=1
  done
  return $status
}

# stop_session DIR: ends the session unless another run that still runs holds it.
stop_session() (
  local list
  enter_session "$1" || exit 1
  end_session "$session"
)

caller=$(identity "$PPID") || { echo "wine-session: the process that called it (pid $PPID) is gone" >&2; exit 1; }

case $action in
  start)
    # What runs which have ended left running of other sessions beside this one (a test's own,
    # say) is stopped first, so that it holds no display or memory that this run needs.
    stop_ended_beside "$session" || exit 1
    # Side by side. A screen without a prefix copies the run's session's: when that has none yet,
    # the run's session starts first, making it.
    pids=() dirs=() started=()
    if [ "$screens" -gt 0 ] && [ ! -f "$session/prefix/.borvane-ready" ]; then
      start_session "$session" shared || exit 1
      started+=("$session")
    else
      start_session "$session" shared & pids+=($!) dirs+=("$session")
    fi
    export BORVANE_PREFIX_FROM=$session/prefix
    for n in $(seq 1 "$screens"); do
      start_session "$session/screen$n" own & pids+=($!) dirs+=("$session/screen$n")
    done
    status=0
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
    stop_ended_beside "$session" || status=1
    exit $status
    ;;
  *) echo "usage: wine-session.sh start|stop DIR [SCREENS]" >&2; exit 2 ;;
esac
