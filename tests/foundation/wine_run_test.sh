#!/usr/bin/env bash
# wine-run.sh tries again a start that Wine failed, saying why each time, and never starts again
# a program that ran, whatever it wrote or returned:
#   wine_run_test.sh WINE_RUN SESSION_DIR WORK_DIR
set -u
wine_run=$1 session=$2 work=$3
mkdir -p "$work"
work=$(cd "$work" && pwd)
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# A missing program: Wine's loader says so and ends with 53 (STATUS_DLL_NOT_FOUND's low byte);
# the two earlier tries are said with their reason, the last one's message passed on.
missing=$work/missing.exe
rm -f "$missing"
status=0
bash "$wine_run" "$session" "$missing" >"$work/out.txt" 2>"$work/err.txt" || status=$?
cat "$work/err.txt"
[ $status = 53 ] || fail "missing program: exit status $status, not 53"
for try in 1 2; do
  grep -qF "wine-run.sh: Wine did not start $missing (try $try of 3, exit status 53): wine: failed to open" \
    "$work/err.txt" || fail "missing program: try $try not said"
done
[ "$(grep -c '^wine-run.sh: ' "$work/err.txt")" = 2 ] || fail "missing program: not exactly two retries said"
[ "$(grep -c '^wine: failed to open ' "$work/err.txt")" = 1 ] || fail "missing program: the last try's message not passed on"

# Programs that ran and failed, each noting its run in runs.txt: started once. Each case is what
# cmd runs: a run that looks like a failed start in its status alone, in its message alone (the
# status not the message's), or in its message among its own text.
runs=$work/runs.txt note="echo ran>>$(winpath "$runs")"
cases=(
  "53|$note & exit 53"
  "3|$note & echo wine: failed to open \"x.exe\": c0000135& exit 3"
  "7|$note & echo wine: failed to start x.exe& echo its own text& exit 7"
)
for c in "${cases[@]}"; do
  expected=${c%%|*} command=${c#*|}
  rm -f "$runs"
  status=0
  bash "$wine_run" "$session" cmd /c "$command" >"$work/out.txt" 2>"$work/err.txt" || status=$?
  [ $status = "$expected" ] || fail "'$command': exit status $status, not $expected"
  [ "$(tr -d '\r ' <"$runs" 2>/dev/null)" = ran ] || fail "'$command': ran $(grep -c ran "$runs" 2>/dev/null) times"
  if grep -q '^wine-run.sh: ' "$work/err.txt"; then fail "'$command': started again"; fi
done
[ $failures = 0 ] && echo "wine-run.sh: all cases passed"
exit $((failures > 0))
