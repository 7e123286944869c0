#!/usr/bin/env bash
# install-deps.sh waits for apt's locks that another program holds, saying once which lock and
# holder as apt names them, and goes on once the lock is released; past its limit
# (BORVANE_APT_WAIT) it fails naming the holder. A second run started meanwhile waits for the
# first, saying so, and then passes. apt runs on folders of the test's own (APT_CONFIG: its lists,
# cache, state, dpkg status and sources), so that the test never blocks the machine's apt; the
# locks are real ones, taken with fcntl as apt takes them:
#   install_deps_test.sh INSTALL_DEPS WORK_DIR DEPS_DIR
# DEPS_DIR: the build's libraries (BORVANE_DEPS), ready, so that a run only checks them.
set -u
script=$(realpath "$1") work=$2 deps=$3
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# An apt of the test's own in FOLDER; its dpkg knows the machine's packages (installed) or none
# (bare, so that a run installs them all):  make_apt FOLDER installed|bare
make_apt() {
  local dir=$1
  mkdir -p "$dir/state/lists/partial" "$dir/cache/archives/partial" "$dir/dpkg" "$dir/sources.list.d"
  if [ "$2" = installed ]; then cp /var/lib/dpkg/status "$dir/dpkg/status"; else : >"$dir/dpkg/status"; fi
  cat >"$dir/apt.conf" <<EOF
Dir::State "$dir/state";
Dir::State::status "$dir/dpkg/status";
Dir::Cache "$dir/cache";
Dir::Etc::sourcelist "$dir/sources.list";
Dir::Etc::sourceparts "$dir/sources.list.d";
EOF
}

# Takes FILE's lock as apt does (fcntl) in a process of its own, which holds it until release
# writes into its fifo; sets holder_pid once the lock is held. No run inherits a way to release it.
hold() {
  local fd
  rm -f "$work/held" "$work/release"
  mkfifo "$work/held" "$work/release"
  python3 -c 'import fcntl, os, sys
f = open(sys.argv[1], "a")
fcntl.lockf(f, fcntl.LOCK_EX)
with open(sys.argv[2], "w") as held:
    held.write("%d\n" % os.getpid())
open(sys.argv[3]).read()' "$1" "$work/held" "$work/release" &
  holder=$!
  exec {fd}<>"$work/held"
  holder_pid=
  read -r -t 60 holder_pid <&$fd || fail "the test's holder of $1 did not take it"
  exec {fd}<&-
}
release() {
  echo >"$work/release"
  wait "$holder"
}

# Starts install-deps.sh as run N with apt's configuration CONF and the settings SETTINGS; its
# standard output goes to runN.out, its standard error is read line by line (wait_line, finish)
# into runN.err:  start_run N CONF [SETTING=VALUE...]
declare -a run_pid run_fd
start_run() {
  local n=$1 conf=$2 fd
  shift 2
  rm -f "$work/run$n.fifo" "$work/run$n.status"
  : >"$work/run$n.err"
  mkfifo "$work/run$n.fifo"
  (env "$@" APT_CONFIG="$conf" BORVANE_DEPS="$deps" bash "$script" >"$work/run$n.out" 2>"$work/run$n.fifo"
   echo $? >"$work/run$n.status") &
  run_pid[n]=$!
  exec {fd}<"$work/run$n.fifo"
  run_fd[n]=$fd
}
# Reads run N's standard error until a line matches PATTERN (an extended regular expression);
# fails when the run ends before, or says nothing for a minute:  wait_line N PATTERN
wait_line() {
  local line
  while IFS= read -r -t 60 line <&"${run_fd[$1]}"; do
    printf '%s\n' "$line" >>"$work/run$1.err"
    [[ $line =~ $2 ]] && return 0
  done
  fail "run $1 did not say '$2'; it said: $(cat "$work/run$1.err" 2>/dev/null)"
  return 1
}
# Reads the rest of run N's standard error, waits for it and checks its exit status:
#   finish N ok|failed
finish() {
  local line status
  while IFS= read -r -t 120 line <&"${run_fd[$1]}"; do printf '%s\n' "$line" >>"$work/run$1.err"; done
  eval "exec ${run_fd[$1]}<&-"
  wait "${run_pid[$1]}"
  status=$(cat "$work/run$1.status")
  echo "run $1 ended with status $status; its standard error:"
  sed 's/^/  /' "$work/run$1.err"
  if [ "$2" = ok ]; then
    [ "$status" = 0 ] || fail "run $1 ended with status $status, not 0"
  else
    [ "$status" != 0 ] || fail "run $1 ended with status 0, not a failure"
  fi
}
said() { grep -cE "$2" "$work/run$1.err"; }

waits="^install-deps.sh: waits up to [0-9]+ s \(BORVANE_APT_WAIT\) for apt's lock, which another program holds: "
gave_up="^install-deps.sh: apt's lock is still held after 1 s \(BORVANE_APT_WAIT\): "
make_apt "$work/installed" installed
make_apt "$work/bare" bare

# Each case: its apt|the lock that the test holds|what apt names it by. The lists' lock, which
# apt-get update takes and does not wait for (the run with every package installed only updates:
# its sources have no entry for source packages), and dpkg's, which apt-get install waits for.
cases=(
  "installed|$work/installed/state/lists/lock|lists"
  "bare|$work/bare/dpkg/lock-frontend|dpkg"
)
for c in "${cases[@]}"; do
  IFS='|' read -r apt lock kind <<<"$c"
  conf=$work/$apt/apt.conf
  holds="Could not get lock $lock\. It is held by process "

  # Held while the run starts: it says so once, naming the holder, and goes on once released. A
  # second run started meanwhile waits for the first one, and says so.
  hold "$lock"
  start_run 1 "$conf"
  if wait_line 1 "$waits$holds$holder_pid \(python3\)\$"; then
    start_run 2 "$conf"
    wait_line 2 "^install-deps.sh: waits for another run of install-deps.sh to end \(it holds .*\)\$"
    [ ! -s "$work/run1.status" ] || fail "$kind: the run ended while apt's lock was held"
    release
    finish 1 "$([ "$apt" = installed ] && echo ok || echo failed)"
    finish 2 "$([ "$apt" = installed ] && echo ok || echo failed)"
    [ "$(said 1 "$waits")" = 1 ] || fail "$kind: the wait not said once"
    [ "$(said 2 "$waits")" = 0 ] || fail "$kind: the second run waited for apt's lock, not for the first run"
    if [ "$apt" = installed ]; then
      grep -q '^dependencies ready$' "$work/run1.out" || fail "$kind: the first run did not finish"
      grep -q '^dependencies ready$' "$work/run2.out" || fail "$kind: the second run did not finish"
    else
      # apt went on once the lock was free, to find that the test's apt has no such packages.
      grep -q "^E: Unable to locate package cmake" "$work/run1.err" ||
        fail "$kind: apt did not go on after the lock was released"
    fi
  else
    release
    finish 1 ok
  fi

  # Held beyond the limit: the run fails naming the holder, having said once that it waits.
  hold "$lock"
  start_run 3 "$conf" BORVANE_APT_WAIT=1
  finish 3 failed
  [ "$(said 3 "$waits")" = 1 ] || fail "$kind: the wait not said once before the limit"
  [ "$(said 3 "$gave_up$holds$holder_pid \(python3\)\$")" = 1 ] ||
    fail "$kind: the failure past the limit does not name the holder"
  ! grep -q '^dependencies ready$' "$work/run3.out" || fail "$kind: the run past the limit went on"
  release
done

if [ $failures = 0 ]; then echo "install_deps_test: passed"; exit 0; fi
echo "install_deps_test: $failures failure(s)"
exit 1
