#!/usr/bin/env bash
# Runs a test program in two halves with a restart of the whole Wine session between them:
#   restart_session.sh SESSION_DIR PROGRAM FIRST_FILTER SECOND_FILTER
# The session (its prefix, wineserver and Xvfb display, made by wine-session.sh) is this test's
# alone: the restart ends every program in it. The next start of the session carries out what
# was put off until the restart (the pending renames), as a restart of Windows does.
set -euo pipefail
session=$1 program=$2 first=$3 second=$4
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)

# Without DISPLAY the session gets an Xvfb display of its own.
start() { DISPLAY= bash "$scripts/wine-session.sh" start "$session"; }
stop() { bash "$scripts/wine-session.sh" stop "$session"; }
trap stop EXIT

# The first boot of a new prefix leaves keys that every later boot adds: a new prefix is booted
# once more, so that the first half sees it as the restart will leave it.
new=1
[ -f "$session/prefix/.borvane-ready" ] && new=0
start
if [ $new = 1 ]; then stop; start; fi
bash "$scripts/wine-run.sh" "$session" --end-mark "$program" --gtest_filter="$first"
echo "restart-session: restarting the Wine session"
stop
start
bash "$scripts/wine-run.sh" "$session" --end-mark "$program" --gtest_filter="$second"
