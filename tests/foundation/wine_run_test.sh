#!/usr/bin/env bash
# wine-run.sh tells a start that never happened from a program that ran, by what its launcher saw
# and not by what the run wrote: only a start that never happened is tried again, each failed try
# said; a program that started is never started again, whatever it wrote or returned, and every
# end other than 0 is said with the whole 32-bit exit code:
#   wine_run_test.sh WINE_RUN SESSION_DIR WORK_DIR      (BORVANE_LAUNCHER: the launcher)
set -u
wine_run=$1 session=$2 work=$3
mkdir -p "$work"
work=$(cd "$work" && pwd) wine_run=$(realpath "$wine_run")
# The programs run in the work folder (Wine's current folder follows ours): cmd's notes of its
# runs need no path, whatever the folders are called.
cd "$work"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
said() { grep -c "^wine-run.sh: $1" "$work/err.txt"; }

# run EXPECTED_STATUS PROGRAM [ARGS...]: runs it through wine-run.sh into out.txt and err.txt.
run() {
  local expected=$1 status=0
  shift
  bash "$wine_run" "$session" "$@" >"$work/out.txt" 2>"$work/err.txt" || status=$?
  tr -d '\r' <"$work/err.txt" >"$work/err.tmp" && mv "$work/err.tmp" "$work/err.txt"
  [ "$status" = "$expected" ] || fail "'$*': exit status $status, not $expected"
}

# Starts that never happened: tried three times, the two earlier tries said with their reason,
# then the failure; exit status 127.
# A program that is not there: the launcher's CreateProcess fails.
missing=$work/missing.exe
rm -f "$missing"
run 127 "$missing"
cat "$work/err.txt"
for try in 1 2; do
  grep -qF "wine-run.sh: $missing did not start (try $try of 3): error 2 (" "$work/err.txt" ||
    fail "missing program: try $try not said"
done
[ "$(said "$missing did not start: error 2 (")" = 1 ] || fail "missing program: the failure not said once"
[ "$(said '')" = 3 ] || fail "missing program: not exactly three lines said"
# A session whose prefix Wine cannot use (a file where the folder should be): Wine runs nothing,
# the launcher never says that it started anything.
mkdir -p "$work/no-prefix"
rm -rf "$work/no-prefix/prefix"
printf 'no folder\n' >"$work/no-prefix/prefix"
rm -f runs.txt
status=0
bash "$wine_run" "$work/no-prefix" cmd /c "echo ran>>runs.txt" >"$work/out.txt" 2>"$work/err.txt" || status=$?
tr -d '\r' <"$work/err.txt" >"$work/err.tmp" && mv "$work/err.tmp" "$work/err.txt"
[ $status = 127 ] || fail "unusable prefix: exit status $status, not 127"
[ ! -e runs.txt ] || fail "unusable prefix: the program ran"
[ "$(said 'cmd did not start (try [12] of 3): Wine did not run the launcher (exit status ')" = 2 ] ||
  fail "unusable prefix: the two retries not said"
[ "$(said 'cmd did not start: Wine did not run the launcher (exit status [0-9]*): wine: cannot use directory ')" = 1 ] ||
  fail "unusable prefix: the failure and Wine's message not said: $(cat "$work/err.txt")"

# Programs that ran: started once, their status the low byte of the exit code (1 when that is 0),
# the whole code said. Each case: status|code said|what cmd runs. Among them runs whose only
# output is a line of Wine's loader, with the status that such a failure has.
cases=(
  "53|0x00000035 (53)|echo wine: failed to open \"x.exe\": c0000135& exit 53"
  "1|0x00000001 (1)|echo wine: failed to start x.exe& exit 1"
  "53|0x00000035 (53)|echo wine: could not load kernel32.dll, status c0000135& exit 53"
  "1|0x00000001 (1)|echo wine: a wine server seems to be running, but I cannot connect to it.& exit 1"
  "9|0x00000009 (9)|echo wine: could not exec something& exit 9"
  "1|0x00000100 (256)|exit 256"
  "1|0x00000200 (512)|exit 512"
  "1|0xC0000001 (3221225473)|exit -1073741823"
  "1|0xC0000100 (3221225728)|exit -1073741568"
  "255|0xFFFFFFFF (4294967295)|exit -1"
  "0||echo done"
)
for c in "${cases[@]}"; do
  IFS='|' read -r expected code command <<<"$c"
  rm -f runs.txt
  run "$expected" cmd /c "echo ran>>runs.txt& $command"
  [ "$(tr -d '\r ' <runs.txt 2>/dev/null)" = ran ] || fail "'$command': ran $(grep -c ran runs.txt 2>/dev/null) times"
  if [ "$(said 'cmd did not start')" != 0 ]; then fail "'$command': taken for a start that failed"; fi
  if [ -n "$code" ]; then
    [ "$(said "cmd ended with exit code $code after [0-9]*\.[0-9][0-9] s")" = 1 ] ||
      fail "'$command': the exit code $code not said: $(cat "$work/err.txt")"
  elif [ "$(said '')" != 0 ]; then
    fail "'$command': an end with exit code 0 said something"
  fi
done

# A program that a signal ends while it runs (SIGABRT, which Wine turns into an exception): its
# end is said with the exception's code, and it is not started again. The program (cmd) says that
# it runs, then waits for a line on its input, which the test holds open and never writes.
rm -f ready.txt "$work/hold"
mkfifo "$work/hold"
exec 7<>"$work/hold"
bash "$wine_run" "$session" cmd /c "echo ready>>ready.txt& set /p line=" <"$work/hold" \
  >"$work/out.txt" 2>"$work/err.txt" &
runner=$!
# Its process, once it has said so (Wine shows the Windows command line); not the launcher's.
pid=
for _ in $(seq 1 1200); do
  if [ -s ready.txt ]; then pid=$(pgrep -f '^cmd /c echo ready>>ready.txt' | head -n 1); fi
  [ -n "$pid" ] && break
  kill -0 $runner 2>/dev/null || break
  sleep 0.1
done
if [ -z "$pid" ]; then
  fail "signal: the program never said that it runs"
  kill $runner 2>/dev/null
else
  kill -ABRT "$pid"
fi
status=0
wait $runner || status=$?
exec 7>&-
tr -d '\r' <"$work/err.txt" >"$work/err.tmp" && mv "$work/err.tmp" "$work/err.txt"
cat "$work/err.txt"
[ $status != 0 ] || fail "signal: exit status 0"
[ "$(said 'cmd ended with exit code 0x[0-9A-F]\{8\} ')" = 1 ] || fail "signal: the end not said"
[ "$(said 'cmd did not start')" = 0 ] || fail "signal: taken for a start that failed"
[ "$(grep -c ready ready.txt)" = 1 ] || fail "signal: the program was started again"

[ $failures = 0 ] && echo "wine-run.sh: all cases passed"
exit $((failures > 0))
