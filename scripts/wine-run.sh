#!/usr/bin/env bash
# Runs one Windows program under Wine in a session that wine-session.sh started:
#   wine-run.sh SESSION_DIR PROGRAM [ARGS...]
# Used by ctest for every test program (CMAKE_CROSSCOMPILING_EMULATOR). A test that drives windows
# gets a screen from ctest (CTEST_RESOURCE_GROUP_0_SCREENS="id:N,slots:1") and runs in that
# screen's session, SESSION_DIR/screenN; every other program runs in SESSION_DIR itself.
# The program writes into files of its own, passed on when it ends: Wine starts some of its system
# processes only when a program first needs them, and a process started that way would inherit
# the caller's output and hold it open until the session ends (ctest would wait for it).
set -eu
session=$1; shift
case ${CTEST_RESOURCE_GROUP_0_SCREENS:-} in
  id:*) screen=${CTEST_RESOURCE_GROUP_0_SCREENS#id:}; session=$session/screen${screen%%,*} ;;
esac
. "$(dirname "$0")/wine-env.sh"
if [ -f "$session/display" ]; then export DISPLAY=$(cat "$session/display"); fi
out=$(mktemp) err=$(mktemp)
status=0
/usr/lib/wine/wine64 "$@" >"$out" 2>"$err" || status=$?
cat "$out"
cat "$err" >&2
rm -f "$out" "$err"
exit $status
