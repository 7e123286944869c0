#!/usr/bin/env bash
# Runs a test program with a small disk of its own: a file system of 1 MB mounted for the test in a
# mount namespace of its own (unshare), so that no other test sees the machine's mounts change,
# and named to the program in BORVANE_FULL_DISK (its Windows path). Wine's server opens the files
# for its programs, so the program runs in a Wine session of the test's own, started in that
# namespace (WORK_DIR/session). Where this machine allows no mount of the test's own (the tests
# are run as root), the test fails: a check that cannot look does not pass.
#   full_disk.sh WORK_DIR WINE_RUN PROGRAM [ARGS...]
set -uo pipefail
work=$1 wine_run=$2; shift 2
if [ -z "${BORVANE_DISK_NAMESPACE:-}" ]; then
  if ! unshare -m --propagation private true 2>/dev/null; then
    echo "FAILED: full_disk: no mount namespace allowed here (run the tests as root): the full disk cannot be made" >&2
    exit 1
  fi
  exec env BORVANE_DISK_NAMESPACE=1 unshare -m --propagation private bash "$0" "$work" "$wine_run" "$@"
fi
mkdir -p "$work/disk"
work=$(cd "$work" && pwd)
wine_session=$(dirname "$wine_run")/wine-session.sh
session=$work/session
started=0
cleanup() {
  if [ $started = 1 ]; then bash "$wine_session" stop "$session"; fi
  if mountpoint -q "$work/disk"; then umount "$work/disk" || umount -l "$work/disk"; fi
}
trap cleanup EXIT
if ! mount -t tmpfs -o size=1m borvane-full-disk "$work/disk"; then
  echo "FAILED: full_disk: no mount allowed here (run the tests as root): the full disk cannot be made" >&2
  exit 1
fi
echo "full_disk: a file system of $(df -k --output=size "$work/disk" | tail -1 | tr -d ' ') KB at $work/disk"
bash "$wine_session" start "$session" || { echo "FAILED: the test's own Wine session did not start"; exit 1; }
started=1
BORVANE_FULL_DISK=$(printf 'Z:%s' "$work/disk" | tr / '\\') bash "$wine_run" "$session" --end-mark "$@"
