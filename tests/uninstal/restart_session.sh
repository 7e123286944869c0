#!/usr/bin/env bash
# Runs a test program in two halves with a restart of the whole Wine session between them:
#   restart_session.sh SESSION_DIR PROGRAM FIRST_FILTER SECOND_FILTER
# The session (its prefix, wineserver and Xvfb display, made by wine-session.sh) is this test's
# alone: the restart ends every program in it. The next start of the session carries out what
# was put off until the restart (the pending renames), as a restart of Windows does.
# BORVANE_PREFIX_FROM: a made prefix (the run's session's), of which the session's is a copy.
set -euo pipefail
. "$(dirname "$0")/../support/errexit.sh"
session=$1 program=$2 first=$3 second=$4
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)

# Without DISPLAY the session gets an Xvfb display of its own.
start() { DISPLAY= bash "$scripts/wine-session.sh" start "$session"; }
stop() { bash "$scripts/wine-session.sh" stop "$session"; }

# The test starts from a session that it makes: what a run of it that was ended left (the session
# running, the product installed, renames put off until a restart) is stopped and removed, and the
# prefix is made anew, a copy of BORVANE_PREFIX_FROM (seconds, where Wine takes minutes).
stop
rm -rf "$session"
trap stop EXIT
# The first boot of a new prefix leaves keys that every later boot adds: the new prefix is booted
# once more, so that the first half sees it as the restart will leave it.
start
stop
start
bash "$scripts/wine-run.sh" "$session" --end-mark "$program" --gtest_filter="$first"
echo "restart-session: restarting the Wine session"
stop
start
bash "$scripts/wine-run.sh" "$session" --end-mark "$program" --gtest_filter="$second"
