#!/usr/bin/env bash
# Runs one Windows program under Wine in a session that wine-session.sh started:
#   wine-run.sh SESSION_DIR [--end-mark] PROGRAM [ARGS...]
# Used by ctest for every test program (CMAKE_CROSSCOMPILING_EMULATOR). A test that drives windows
# gets a screen from ctest (CTEST_RESOURCE_GROUP_0_SCREENS="id:N,slots:1") and runs in that
# screen's session, SESSION_DIR/screenN; every other program runs in SESSION_DIR itself.
# The program writes into files of its own, passed on when it ends: Wine starts some of its system
# processes only when a program first needs them, and a process started that way would inherit
# the caller's output and hold it open until the session ends (ctest would wait for it).
#
# The program is started by the project's launcher (tests/support/launcher.cpp; BORVANE_LAUNCHER,
# by default bin/launcher.exe of the build folder, BUILD_DIR or build), which writes down whether
# the start happened and the program's whole 32-bit exit code. A start that never happened (Wine
# did not run the launcher, or the launcher's CreateProcess failed) is tried again, three tries in
# all, a moment apart, each failed try said on the standard error:
#   wine-run.sh: PROGRAM did not start (try N of 3): REASON
# A program that started is never started again, whatever it wrote or returned, whatever the disk:
# the launcher starts the program only once its record holds the start, read back after it was
# flushed, in the file that this script wrote and reads (its first line, "ready", is this
# script's). A launcher that cannot write its record, or does not find it as this script wrote it,
# starts nothing, and is not run again; nor is it run when this script cannot write the record:
#   wine-run.sh: PROGRAM did not start: the launcher cannot write the record FILE: error N (TEXT)
#   wine-run.sh: PROGRAM did not start: cannot write its launcher's record FILE: No space left on device
#
# --end-mark: the program links the end mark (tests/support/end_mark.cpp), as every test program
# and test tool does. It gets the Windows path of a mark file of this run in BORVANE_END_MARK and
# writes there "returned CODE" when its main returns CODE, or "exit" when it calls exit() before
# that (from a test, a worker thread or the code under test). Only a program whose main returned
# has finished, and it must end with the code that its main returned: a program that a signal
# ended gets exit code 0 from Wine, also after its main returned, and is told by its mark. A
# GoogleTest program adds "tests N", how many tests it ran: one that ran none (its filter names no
# test) fails, whatever its exit code.
# Without the flag (Wine's own programs, the product's programs) the exit code alone counts.
#
# Every end other than exit code 0 of a finished program is said on the standard error, after the
# program's own output, each line of this script's on a line of its own:
#   wine-run.sh: PROGRAM ended with exit code 0xC0000005 (3221225477) after 1.25 s: TEXT
#   wine-run.sh: PROGRAM did not finish: it ended (exit code 0x00000000 (0) after 8.02 s) without reaching its own end
#   wine-run.sh: PROGRAM did not finish: it ended (exit code 0x00000000 (0) after 2.10 s) before its tests did: exit() was called before its main returned
#   wine-run.sh: PROGRAM ended with exit code 0x00000000 (0) after 3.20 s, not with the code 0x00000001 (1) that its main returned
#   wine-run.sh: PROGRAM ran no test: it ended (exit code 0x00000000 (0) after 0.52 s) without running any of its tests
#   wine-run.sh: PROGRAM did not start: REASON
#   wine-run.sh: PROGRAM started, but its exit code is unknown: REASON
#   wine-run.sh: PROGRAM started, but the launcher ended (status S) before it; its exit code is unknown
# TEXT, for an NT status: the system's text, or where it has none (Wine has none) the launcher's
# name for the common ones ("access violation", "DLL not found", ...). The exit status is the exit
# code's low byte, 1 when that is 0 for another code or for a program that did not finish, and
# 127 for a program that never started. The program's outputs are passed on with their last lines
# ended, so that what comes next on the same log (this script's lines, the next program's output)
# starts a line.
#
# The session's Wine processes get the session's own TMPDIR (wine-env.sh); this script's own files
# are made in the caller's.
set -eu
session=$(cd "$1" && pwd); shift
end_mark=0
if [ "${1:-}" = --end-mark ]; then end_mark=1; shift; fi
case ${CTEST_RESOURCE_GROUP_0_SCREENS:-} in
  id:*) screen=${CTEST_RESOURCE_GROUP_0_SCREENS#id:}; session=$session/screen${screen%%,*} ;;
esac
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-build}
case $build in /*) ;; *) build=$repo/$build ;; esac
launcher=${BORVANE_LAUNCHER:-$build/bin/launcher.exe}
if [ ! -f "$launcher" ]; then
  echo "wine-run.sh: no launcher at $launcher: build the project first (scripts/build.sh)" >&2
  exit 2
fi

# The Windows form of a Unix path (drive Z: is the root of every prefix); a name without a slash
# (reg, cmd) is left for the system's search.
winpath() {
  case $1 in
    /*) printf 'Z:%s' "$1" | tr / '\\' ;;
    */*) printf '%s' "$1" | tr / '\\' ;;
    *) printf '%s' "$1" ;;
  esac
}

program=$1; shift
tries=3
# This run's files, removed at its end.
files=()
trap 'rm -f "${files[@]}"' EXIT
# new_file WHAT: a temporary file of this run. Without one, the program is not started.
new_file() {
  local file
  if ! file=$(mktemp 2>&1); then
    echo "wine-run.sh: $program did not start: no temporary file for its $1: $file" >&2
    exit 127
  fi
  printf '%s' "$file"
}
out=$(new_file output) || exit 127; files+=("$out")
err=$(new_file error output) || exit 127; files+=("$err")
record=$(new_file "launcher's record") || exit 127; files+=("$record")
# The end mark (tests/support/end_mark.cpp): the program writes into it how it ended. A program
# run without --end-mark never sees the variable.
unset BORVANE_END_MARK
if [ $end_mark = 1 ]; then
  mark=$(new_file "end mark") || exit 127; files+=("$mark")
  export BORVANE_END_MARK=$(winpath "$mark")
fi
. "$(dirname "$0")/wine-env.sh"
if [ -f "$session/display" ]; then export DISPLAY=$(cat "$session/display"); fi
# empty FILE WHAT: empties one of this run's files before a try. When that fails, the program is
# not started.
empty() {
  local why
  if ! why=$(: 2>&1 >"$1"); then
    echo "wine-run.sh: $program did not start: cannot empty its $2 $1: ${why##*: }" >&2
    exit 127
  fi
}
# ready: the launcher's record before a try, holding the line "ready" alone, written and read
# back. The launcher starts nothing unless it finds that line there: a launcher whose Wine server
# sees another file under the record's name (on a disk mounted where the server does not see it)
# could not tell this script of the start, which would be taken for one that never happened. When
# the line cannot be written and read back (a full disk), the launcher is not run.
ready() {
  local why kept
  if ! why=$(printf 'ready\n' 2>&1 >"$record"); then
    echo "wine-run.sh: $program did not start: cannot write its launcher's record $record: ${why##*: }" >&2
    exit 127
  fi
  if ! kept=$(cat "$record" 2>&1) || [ "$kept" != ready ]; then
    echo "wine-run.sh: $program did not start: its launcher's record $record does not keep what was" \
         "written to it: it reads back as '$kept'" >&2
    exit 127
  fi
}
for try in $(seq 1 $tries); do
  ready
  if [ $end_mark = 1 ]; then empty "$mark" "end mark"; fi
  status=0
  /usr/lib/wine/wine64 "$launcher" "$(winpath "$record")" "$(winpath "$program")" "$@" \
    >"$out" 2>"$err" || status=$?
  outcome=$(tr -d '\r' <"$record")
  reason=
  if line=$(grep '^not-started ' <<<"$outcome"); then
    read -r _ error text <<<"$line"
    reason="error $error ($text)"
  elif ! grep -q '^started ' <<<"$outcome" &&
       { said=$(tr -d '\r' <"$err" | grep -m 1 '^launcher: not started: ') ||
         { [ $status = 254 ] && ! grep -q '^starting' <<<"$outcome"; }; }; then
    # The launcher could not write its record, or did not find it as this script wrote it, and so
    # started nothing. Not a start that Wine failed: it is not tried again. Its message is lost when
    # the error output could not be written either (a full disk).
    reason="the launcher ${said#launcher: not started: }"
    [ -n "$said" ] ||
      reason="the launcher could not write its record $record (exit status 254; its message was lost too)"
    break
  elif ! grep -q '^starting' <<<"$outcome"; then
    reason="Wine did not run the launcher (exit status $status): $(cat "$out" "$err" | tr -d '\r' | paste -sd ' ')"
  fi
  if [ -n "$reason" ] && [ "$try" -lt $tries ]; then
    echo "wine-run.sh: $program did not start (try $try of $tries): $reason" >&2
    # A busy machine gets a moment before the next try.
    sleep "$try"
    continue
  fi
  break
done
# pass FILE: one of the program's outputs as it wrote it, its last line ended: whatever follows it
# where it goes (a line of this script's, the next step's output) starts a line, also when both
# outputs end up on one log by different ways (the standard output through a pipe, say).
pass() {
  cat "$1"
  if [ -s "$1" ] && [ -n "$(tail -c 1 "$1")" ]; then echo; fi
}
pass "$out"
pass "$err" >&2
# say FORMAT [ARGS...]: a line of this script's on the standard error.
say() {
  printf "wine-run.sh: $1\n" "${@:2}" >&2
}
if [ -n "$reason" ]; then
  say '%s did not start: %s' "$program" "$reason"
  exit 127
fi
if line=$(grep '^unknown ' <<<"$outcome"); then
  say '%s started, but its exit code is unknown: %s' "$program" "${line#unknown }"
  exit $((status == 0 ? 1 : status))
fi
if ! line=$(grep '^ended ' <<<"$outcome"); then
  if said=$(tr -d '\r' <"$err" | grep -m 1 '^launcher: cannot write the record '); then
    say '%s started, but the launcher could not write down its end (%s); its exit code is unknown' \
        "$program" "${said#launcher: }"
  else
    say '%s started, but the launcher ended (status %s) before it; its exit code is unknown' \
        "$program" "$status"
  fi
  exit $((status == 0 ? 1 : status))
fi
read -r _ code ms text <<<"$line"
code=$((16#$code))
how=$(printf 'exit code 0x%08X (%u) after %d.%02d s%s' $code $code $((ms / 1000)) $((ms % 1000 / 10)) \
      "${text:+: $text}")
if [ $end_mark = 1 ]; then
  ending=$(tr -d '\r' <"$mark")
  if [[ $ending =~ ^returned\ ([0-9A-F]{8})(\ tests\ ([0-9]+))?$ ]]; then
    returned=$((16#${BASH_REMATCH[1]})) tests=${BASH_REMATCH[3]}
    if [ $returned != $code ]; then
      say '%s ended with %s, not with the code 0x%08X (%u) that its main returned' "$program" "$how" \
          $returned $returned
      exit $((code & 255 ? code & 255 : 1))
    fi
    if [ "$tests" = 0 ]; then
      say '%s ran no test: it ended (%s) without running any of its tests' "$program" "$how"
      exit $((code & 255 ? code & 255 : 1))
    fi
  elif [ "$ending" = exit ]; then
    say '%s did not finish: it ended (%s) before its tests did: exit() was called before its main returned' \
        "$program" "$how"
    exit $((code & 255 ? code & 255 : 1))
  else
    say '%s did not finish: it ended (%s) without reaching its own end' "$program" "$how"
    exit $((code & 255 ? code & 255 : 1))
  fi
fi
[ $code = 0 ] && exit 0
say '%s ended with %s' "$program" "$how"
exit $((code & 255 ? code & 255 : 1))
