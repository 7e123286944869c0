#!/usr/bin/env bash
# wine-run.sh tells a start that never happened from a program that ran, by what its launcher saw
# and not by what the run wrote: only a start that never happened is tried again, each failed try
# said; a program that started is never started again, whatever it wrote or returned, and every
# end other than 0 is said with the whole 32-bit exit code, an NT status with its name; a program
# run with --end-mark passes only when its main returned, with the exit code that main returned,
# and, for a test program, after running a test; the launcher starts nothing that its record could
# not tell of; names reach the program as written; each line of wine-run.sh's starts a line:
#   wine_run_test.sh WINE_RUN SESSION_DIR WORK_DIR PROBE END_PROBE
#     BORVANE_LAUNCHER: the launcher; PROBE: run_probe.exe; END_PROBE: end_probe.exe (GoogleTest)
set -u
wine_run=$1 session=$2 work=$3 probe=$4 end_probe=$5
# The test starts from what it makes: whatever a run of it that was ended left goes.
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd) wine_run=$(realpath "$wine_run") probe=$(realpath "$probe")
end_probe=$(realpath "$end_probe")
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
# the whole code said, and for the common NT statuses their name (Wine has no text for them). Each
# case: status|code said|what cmd runs[|name said]. Among them runs whose only output is a line of
# Wine's loader, with the status that such a failure has.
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
  "53|0xC0000135 (3221225781)|exit -1073741515|DLL not found"
  "5|0xC0000005 (3221225477)|exit -1073741819|access violation"
  "253|0xC00000FD (3221225725)|exit -1073741571|stack overflow"
  "0||echo done"
)
for c in "${cases[@]}"; do
  IFS='|' read -r expected code command name <<<"$c"
  rm -f runs.txt
  run "$expected" cmd /c "echo ran>>runs.txt& $command"
  [ "$(tr -d '\r ' <runs.txt 2>/dev/null)" = ran ] || fail "'$command': ran $(grep -c ran runs.txt 2>/dev/null) times"
  if [ "$(said 'cmd did not start')" != 0 ]; then fail "'$command': taken for a start that failed"; fi
  if [ -n "$code" ]; then
    [ "$(said "cmd ended with exit code $code after [0-9]*\.[0-9][0-9] s${name:+: $name\$}")" = 1 ] ||
      fail "'$command': the exit code $code${name:+ and its name} not said: $(cat "$work/err.txt")"
  elif [ "$(said '')" != 0 ]; then
    fail "'$command': an end with exit code 0 said something"
  fi
done

# A program that an exception ends while it runs (an access violation, raised in its own code): its
# end is said with the exception's code and name, and it is not started again. (A signal from
# outside, which Wine turns into an exception, may land inside Wine's own code while it holds one of
# its locks, and the program then hangs: the signals below are KILL, which no handler sees.)
rm -f faults.txt
run 5 --end-mark "$probe" fault faults.txt
cat "$work/err.txt"
[ "$(said "$probe did not finish: it ended (exit code 0xC0000005 (3221225477) after [0-9.]* s: access violation) without reaching its own end")" = 1 ] &&
  [ "$(said '')" = 1 ] || fail "exception: its end not said once with its code and name"
[ "$(tr -d '\r' <faults.txt 2>/dev/null)" = ran ] || fail "exception: the program ran $(grep -c ran faults.txt 2>/dev/null) times"

# Output that does not end its last line: the line of wine-run.sh's that follows starts a line of
# its own, on the standard error alone, where both outputs go to one place, and where a step's
# standard output reaches the log through a pipe and its standard error straight, as in the main
# job, and the next step fails. Each case: where the output goes|what cmd runs.
halves=(
  "error|set /p=half a line<nul 1>&2& exit 3"
  "both|set /p=half a line<nul& exit 3"
  "steps|set /p=half a line<nul"
)
for c in "${halves[@]}"; do
  IFS='|' read -r where command <<<"$c"
  status=0
  case $where in
    both) bash "$wine_run" "$session" cmd /c "$command" >"$work/err.txt" 2>&1 || status=$? ;;
    error) bash "$wine_run" "$session" cmd /c "$command" >"$work/out.txt" 2>"$work/err.txt" || status=$? ;;
    steps)
      {
        bash "$wine_run" "$session" cmd /c "$command" </dev/null | tr -d '\r'
        bash "$wine_run" "$session" cmd /c "exit 3" </dev/null | tr -d '\r'
        status=${PIPESTATUS[0]}
      } >"$work/err.txt" 2>&1 ;;
  esac
  tr -d '\r' <"$work/err.txt" >"$work/err.tmp" && mv "$work/err.tmp" "$work/err.txt"
  [ $status = 3 ] || fail "half a line ($where): exit status $status, not 3"
  grep -qx 'half a line *' "$work/err.txt" && [ "$(said 'cmd ended with exit code 0x00000003 ')" = 1 ] ||
    fail "half a line ($where): wine-run.sh's line does not start a line: $(cat "$work/err.txt")"
done

# Names beyond the ANSI code page, in an argument, in the program's folder and in the folder of
# wine-run.sh's own files (TMPDIR): they reach the program as written, which says its own path
# and its arguments, and its end mark is written.
names="$work/Данные Ж é 日本語"
rm -rf "$names" "$work/tmp Ж é 日本語"
mkdir -p "$names" "$work/tmp Ж é 日本語"
cp "$probe" "$names/run_probe.exe"
status=0
TMPDIR="$work/tmp Ж é 日本語" bash "$wine_run" "$session" --end-mark "$names/run_probe.exe" names \
  Ж é 日本語 "Ж é 日本語" >"$work/out.txt" 2>"$work/err.txt" || status=$?
cat "$work/err.txt"
expected=$(printf 'Z:%s\n' "$names/run_probe.exe" | tr / '\\'; printf '%s\n' Ж é 日本語 "Ж é 日本語")
[ $status = 0 ] || fail "names: exit status $status, not 0"
[ "$(tr -d '\r' <"$work/out.txt")" = "$expected" ] ||
  fail "names: the program got $(tr -d '\r' <"$work/out.txt" | paste -sd '|'), not $(paste -sd '|' <<<"$expected")"

# A launcher that cannot write its record, or does not find it as wine-run.sh wrote it, starts
# nothing, and the reason is said once, without a second try: a record in a folder that Windows
# cannot name (a backslash in a Unix name), every write into a file failing as on a full disk (the
# outputs then pass through a pipe), no folder for wine-run.sh's own files, wine-run.sh's files on
# a small disk mounted where the session's Wine server does not see it (in a mount namespace of
# the test's own), full or not: the server would open another file under the record's name.
# Each case: how|what is said. The program would make a folder.
unwritable=(
  "backslash|the launcher cannot write the record Z:.*: error 3 ("
  "full|cannot write its launcher's record .*: File too large"
  "missing|no temporary file for its output: mktemp: "
  "unseen disk|the launcher cannot write the record Z:.*: error 2 ("
  "unseen full disk|cannot write its launcher's record .*: No space left on device"
)
mkdir -p "$work/a\\b"
for c in "${unwritable[@]}"; do
  IFS='|' read -r how reason <<<"$c"
  rm -rf ran
  status=0
  case $how in
    backslash) TMPDIR="$work/a\\b" bash "$wine_run" "$session" cmd /c "mkdir ran" 2>"$work/err.txt" || status=$? ;;
    missing) TMPDIR="$work/missing" bash "$wine_run" "$session" cmd /c "mkdir ran" 2>"$work/err.txt" || status=$? ;;
    full)
      (ulimit -f 0; trap '' XFSZ; bash "$wine_run" "$session" cmd /c "mkdir ran") 2>&1 | cat >"$work/err.txt"
      status=${PIPESTATUS[0]} ;;
    unseen*)
      # A disk of 64 KB; where the machine allows no mount of the test's own (the tests run as
      # root), the case fails, saying so.
      rm -rf "$work/disk"
      mkdir -p "$work/disk"
      unshare -m --propagation private bash -c '
        if ! mount -t tmpfs -o size=64k borvane-small-disk "$1"; then
          echo "no mount of the test'"'"'s own allowed here (run the tests as root)" >&2
          exit 99
        fi
        if [ "$2" = "unseen full disk" ]; then cat /dev/zero >"$1/fill" 2>/dev/null; fi
        TMPDIR=$1 bash "$3" "$4" cmd /c "mkdir ran"' - "$work/disk" "$how" "$wine_run" "$session" \
        2>"$work/err.txt" || status=$? ;;
  esac
  tr -d '\r' <"$work/err.txt" >"$work/err.tmp" && mv "$work/err.tmp" "$work/err.txt"
  cat "$work/err.txt"
  [ $status = 127 ] || fail "unwritable record ($how): exit status $status, not 127"
  [ ! -e ran ] || fail "unwritable record ($how): the program ran"
  [ "$(said '')" = 1 ] && [ "$(said "cmd did not start: $reason")" = 1 ] ||
    fail "unwritable record ($how): not said once why"
done

# --end-mark: a program whose main returned has finished. One that ends otherwise fails whatever its
# exit code (Wine gives 0 for a signal): it ends itself (TerminateProcess), also when a program
# that it started finished (that program does not write into the mark of the one that started
# it); a test or a worker thread calls exit() (the tests after it never run); it is killed after
# its main returned (the exit code is not the one that main returned). A test program whose filter
# names no test returns 0 having run none: it fails too. The programs that its tests start (a death
# test's child, a copy of itself) end as they like. Each case: exit status|program and
# arguments|what is said (nothing when empty)|a line of its output.
ended="ended (exit code 0x00000000 (0) after [0-9.]* s)"
marks=(
  "0|$probe names finished||finished"
  "1|$probe child|did not finish: it $ended without reaching its own end|child-ran"
  "0|$end_probe --gtest_filter=Children.*||[  PASSED  ] 2 tests."
  "1|$end_probe --gtest_filter=ExitInTest.*|did not finish: it $ended before its tests did: exit() was called before its main returned|"
  "1|$end_probe --gtest_filter=ExitInThread.*|did not finish: it $ended before its tests did: exit() was called before its main returned|"
  "1|$end_probe --gtest_filter=KilledAfterReturn.*|ended with exit code 0x00000000 (0) after [0-9.]* s, not with the code 0x00000001 (1) that its main returned|"
  "1|$end_probe --gtest_filter=NoSuch.*|ran no test: it $ended without running any of its tests|[  PASSED  ] 0 tests."
)
for c in "${marks[@]}"; do
  IFS='|' read -r expected command message line <<<"$c"
  read -ra command <<<"$command"
  status=0
  bash "$wine_run" "$session" --end-mark "${command[@]}" >"$work/out.txt" 2>"$work/err.txt" || status=$?
  tr -d '\r' <"$work/err.txt" >"$work/err.tmp" && mv "$work/err.tmp" "$work/err.txt"
  cat "$work/err.txt"
  [ $status = "$expected" ] || fail "end mark, ${command[*]##*/}: exit status $status, not $expected"
  if [ -n "$message" ]; then
    [ "$(said "${command[0]} $message")" = 1 ] && [ "$(said '')" = 1 ] ||
      fail "end mark, ${command[*]##*/}: not said once how it ended"
  else
    [ "$(said '')" = 0 ] || fail "end mark, ${command[*]##*/}: something said"
  fi
  if [ -n "$line" ] && ! tr -d '\r' <"$work/out.txt" | grep -qF -- "$line"; then
    fail "end mark, ${command[*]##*/}: no line '$line' in its output: $(cat "$work/out.txt")"
  fi
done

# A signal to a program run with --end-mark that has said that it runs (it made a file), or to its
# launcher meanwhile: the end is never taken for a finish or an exit code. The signal is KILL: one
# that Wine handles (TERM, SEGV, ABRT) is run by the process itself wherever it is, also inside
# Wine's own code holding one of its locks, after which the process can hang for good (seen: a
# launcher hit by SEGV waiting on a lock that the code it interrupted held). Each case:
# signal|whose process|what is said.
signals=(
  "KILL|program|$probe did not finish: it ended (exit code 0x[0-9A-F]\{8\} ([0-9]*) after [0-9.]* s[^)]*) without reaching its own end"
  "KILL|launcher|$probe started, but the launcher ended (status [0-9]*) before it; its exit code is unknown"
)
for c in "${signals[@]}"; do
  IFS='|' read -r signal whose message <<<"$c"
  ready=ready-$signal-$whose.txt
  rm -f "$ready"
  bash "$wine_run" "$session" --end-mark "$probe" wait "$ready" >"$work/out.txt" 2>"$work/err.txt" &
  runner=$!
  # The processes once the program has said that it runs (Wine shows the Windows command lines).
  program= launcher=
  for _ in $(seq 1 1200); do
    if [ -e "$ready" ]; then
      program=$(pgrep -f "^[^ ]*run_probe\.exe wait $ready" | head -n 1)
      launcher=$(pgrep -f "launcher\.exe .*run_probe\.exe wait $ready" | head -n 1)
    fi
    [ -n "$program" ] && [ -n "$launcher" ] && break
    kill -0 $runner 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$program" ] || [ -z "$launcher" ]; then
    fail "signal $signal: the program never said that it runs"
    kill $runner 2>/dev/null
  else
    kill -$signal "${!whose}"
  fi
  status=0
  wait $runner || status=$?
  # A program whose launcher was hit ends with it (the launcher's job ends it), within a deadline
  # for a busy machine; one that runs on is said and ended here. (An ended process whose parent
  # does not reap it stays a zombie: ended.)
  if [ -n "$program" ]; then
    for _ in $(seq 1 600); do
      stat=$(ps -o stat= -p "$program" 2>/dev/null) || break
      case $stat in Z*) break ;; esac
      sleep 0.1
    done
    if stat=$(ps -o stat= -p "$program" 2>/dev/null) && [ "${stat#Z}" = "$stat" ]; then
      fail "signal $signal to the $whose: the program ran on; it is ended here"
      kill -KILL "$program" 2>/dev/null
    fi
  fi
  tr -d '\r' <"$work/err.txt" >"$work/err.tmp" && mv "$work/err.tmp" "$work/err.txt"
  cat "$work/err.txt"
  [ $status != 0 ] || fail "signal $signal to the $whose: exit status 0"
  [ "$(said "$message")" = 1 ] || fail "signal $signal to the $whose: not said that it did not finish"
  [ "$(said "$probe ended with exit code")" = 0 ] || fail "signal $signal to the $whose: taken for an end"
done

[ $failures = 0 ] && echo "wine-run.sh: all cases passed"
exit $((failures > 0))
