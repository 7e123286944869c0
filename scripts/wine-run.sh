#!/usr/bin/env bash
# Runs one Windows program under Wine in a session that wine-session.sh started:
#   wine-run.sh SESSION_DIR PROGRAM [ARGS...]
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
# A program that started is never started again, whatever it wrote or returned. Every end other
# than exit code 0 is said on the standard error, after the program's own output:
#   wine-run.sh: PROGRAM ended with exit code 0xC0000005 (3221225477) after 1.25 s: TEXT
#   wine-run.sh: PROGRAM did not start: REASON
#   wine-run.sh: PROGRAM started, but the launcher ended (status S) before it; its exit code is unknown
# The exit status is the exit code's low byte, 1 when that is 0 for another code, and 127 for a
# program that never started.
set -eu
session=$(cd "$1" && pwd); shift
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
. "$(dirname "$0")/wine-env.sh"
if [ -f "$session/display" ]; then export DISPLAY=$(cat "$session/display"); fi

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
out=$(mktemp) err=$(mktemp) record=$(mktemp)
trap 'rm -f "$out" "$err" "$record"' EXIT
for try in $(seq 1 $tries); do
  : >"$record"
  status=0
  /usr/lib/wine/wine64 "$launcher" "$(winpath "$record")" "$(winpath "$program")" "$@" \
    >"$out" 2>"$err" || status=$?
  outcome=$(tr -d '\r' <"$record")
  reason=
  if ! grep -q '^starting' <<<"$outcome"; then
    reason="Wine did not run the launcher (exit status $status): $(cat "$out" "$err" | tr -d '\r' | paste -sd ' ')"
  elif line=$(grep '^not-started ' <<<"$outcome"); then
    read -r _ error text <<<"$line"
    reason="error $error ($text)"
  fi
  if [ -n "$reason" ] && [ "$try" -lt $tries ]; then
    echo "wine-run.sh: $program did not start (try $try of $tries): $reason" >&2
    # A busy machine gets a moment before the next try.
    sleep "$try"
    continue
  fi
  break
done
cat "$out"
cat "$err" >&2
if [ -n "$reason" ]; then
  echo "wine-run.sh: $program did not start: $reason" >&2
  exit 127
fi
if ! line=$(grep '^ended ' <<<"$outcome"); then
  echo "wine-run.sh: $program started, but the launcher ended (status $status) before it;" \
       "its exit code is unknown" >&2
  exit $((status == 0 ? 1 : status))
fi
read -r _ code ms text <<<"$line"
code=$((16#$code))
[ $code = 0 ] && exit 0
printf 'wine-run.sh: %s ended with exit code 0x%08X (%u) after %d.%02d s%s\n' "$program" $code $code \
  $((ms / 1000)) $((ms % 1000 / 10)) "${text:+: $text}" >&2
exit $((code & 255 ? code & 255 : 1))
