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
# A start that Wine itself failed is tried again, three tries in all, a moment apart, each failure
# said on the standard error ("wine-run.sh: Wine did not start ..."); a program that ran is never
# started again, whatever it then did. Wine (8.0) says a start it failed only in its own loader's
# messages, and ends with the NT status of the failure's low byte as the exit status:
#   wine: failed to open "PROGRAM": c0000135      exit status 53 (0x35), a missing program
#   wine: could not load kernel32.dll, status c0000135
#   wine: failed to start PROGRAM                 a program whose image could not be placed
#   wine: failed to create main module for PROGRAM, status c000007b
#   wine: could not find BaseThreadInitThunk ..., wine: failed to load ..., wine: failed to map ...,
#   wine: could not load ntdll.so: ..., wine: could not exec ..., and the loader's messages about
#   a wine server it cannot reach or start (these with exit status 1)
# A start counts as failed by Wine only when all three hold, so that no program's own exit can be
# taken for one: the exit status is not 0; every line the run wrote, on its output and its error,
# is such a message (with WINEDEBUG=-all, as the session has it, Wine writes nothing else while it
# loads a program, and a program that ran writes its own text, or nothing); and a message that
# ends with an NT status has exactly that status's low byte as the exit status. What cannot be
# told apart is left alone: a program that is not a Windows program at all (Wine's start.exe says
# "Application could not be started", status 1), a program whose DLL is missing (status 53 and no
# message, as a program's own exit 53 would look), an unhandled exception (the debugger's
# message, and the program ran).
set -eu
session=$1; shift
case ${CTEST_RESOURCE_GROUP_0_SCREENS:-} in
  id:*) screen=${CTEST_RESOURCE_GROUP_0_SCREENS#id:}; session=$session/screen${screen%%,*} ;;
esac
. "$(dirname "$0")/wine-env.sh"
if [ -f "$session/display" ]; then export DISPLAY=$(cat "$session/display"); fi

# wine_failed_start STATUS FILE...: true when the run that ended with STATUS and wrote the files
# is a start that Wine failed (see above).
wine_failed_start() {
  local status=$1 line seen=0
  shift
  [ "$status" -ne 0 ] || return 1
  while IFS= read -r line; do
    line=${line%"${line##*[![:space:]]}"}
    [ -n "$line" ] || continue
    case $line in
      "wine: failed to open "* | "wine: failed to start "* | "wine: failed to load "* | \
      "wine: failed to map "* | "wine: failed to create main module "* | \
      "wine: could not load "* | "wine: could not find BaseThreadInitThunk "* | \
      "wine: could not exec "* | "wine: __wine_main function not found"* | \
      "wine: a wine server seems to be running, but I cannot connect to it"* | \
      "wine: for some mysterious reason, the wine server "*) ;;
      *) return 1 ;;
    esac
    if [[ $line =~ [[:space:]]([0-9a-fA-F]{6}([0-9a-fA-F]{2}))$ ]]; then
      [ $((16#${BASH_REMATCH[2]})) -eq "$status" ] || return 1
    fi
    seen=1
  done < <(cat "$@")
  [ $seen = 1 ]
}

tries=3
out=$(mktemp) err=$(mktemp)
for try in $(seq 1 $tries); do
  status=0
  /usr/lib/wine/wine64 "$@" >"$out" 2>"$err" || status=$?
  if [ "$try" -lt $tries ] && wine_failed_start $status "$out" "$err"; then
    echo "wine-run.sh: Wine did not start $1 (try $try of $tries, exit status $status):" \
         "$(cat "$out" "$err" | tr -d '\r' | paste -sd ' ')" >&2
    # A busy machine gets a moment before the next try.
    sleep "$try"
    continue
  fi
  break
done
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit $status
