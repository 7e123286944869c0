#!/usr/bin/env bash
# Runs place_twins_test on two folders that Wine gives one serial number (0), one file index (the
# inode) and one time: the roots of two file systems mounted for the test and given one time with
# touch, or, where this machine allows no mount of the test's own, two roots of the machine that
# are such a pair (/dev and /dev/shm of a container can be). Without either the test fails: a
# check that cannot look does not pass:
#   twin_folders.sh WORK_DIR WINE_RUN SESSION_DIR PROGRAM [ARGS...]
# The mounts are the test's own: made in a mount namespace of its own (unshare), so that no other
# test's programs see the machine's mounts change. Wine's server opens the files for its programs,
# so the program then runs in a Wine session of the test's own, started in that namespace
# (WORK_DIR/session); SESSION_DIR serves only the pair found without mounts.
set -uo pipefail
work=$1 wine_run=$2 session=$3; shift 3
if [ -z "${BORVANE_TWIN_NAMESPACE:-}" ] && unshare -m --propagation private true 2>/dev/null; then
  exec env BORVANE_TWIN_NAMESPACE=1 unshare -m --propagation private bash "$0" "$work" "$wine_run" "$session" "$@"
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
wine_session=$(dirname "$wine_run")/wine-session.sh
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

cleanup() {
  if [ "$session" = "$work/session" ]; then bash "$wine_session" stop "$session"; fi
  for d in "$work/a" "$work/b"; do
    if mountpoint -q "$d" 2>/dev/null; then umount "$d" 2>/dev/null || umount -l "$d"; fi
  done
}
trap cleanup EXIT
mkdir -p "$work/a" "$work/b"

pair=
if [ -n "${BORVANE_TWIN_NAMESPACE:-}" ] &&
   mount -t tmpfs -o size=1m borvane-twin-a "$work/a" 2>/dev/null &&
   mount -t tmpfs -o size=1m borvane-twin-b "$work/b" 2>/dev/null; then
  # One time for both roots, to the nanosecond (change time follows the touch: the one who looks
  # at that too sees it as close as the kernel makes it).
  touch -d '2001-02-03 04:05:06.123456789' "$work/a" "$work/b"
  if [ "$(stat -c '%i %y' "$work/a")" = "$(stat -c '%i %y' "$work/b")" ]; then
    pair="$work/a $work/b"
    echo "twin_folders: two file systems mounted at $work/a and $work/b: $(stat -c 'inode %i, modified %y' "$work/a")"
    session=$work/session
    bash "$wine_session" start "$session" || { echo "FAILED: the test's own Wine session did not start"; exit 1; }
  fi
fi
if [ -z "$pair" ]; then
  # Roots of this machine's own file systems with one inode and one modification time.
  mapfile -t roots < <(awk '{print $5}' /proc/self/mountinfo | grep -v ' ' | sort -u)
  for ((i = 0; i < ${#roots[@]}; i++)); do
    [ -z "$pair" ] || break
    for ((j = i + 1; j < ${#roots[@]}; j++)); do
      a=${roots[i]} b=${roots[j]}
      [ -d "$a" ] && [ -d "$b" ] || continue
      # Two places side by side: neither lies inside the other (/dev and /dev/pts do).
      case "$b/" in "${a%/}/"*) continue ;; esac
      case "$a/" in "${b%/}/"*) continue ;; esac
      if [ "$(stat -c '%i %y' "$a")" = "$(stat -c '%i %y' "$b")" ]; then
        pair="$a $b"
        echo "twin_folders: no mount allowed; found $a and $b: $(stat -c 'inode %i, modified %y' "$a")"
        break
      fi
    done
  done
fi
if [ -z "$pair" ]; then
  echo "FAILED: twin_folders: no mount allowed here (run the tests as root) and no two folders of one inode and one time found: the twins cannot be made" >&2
  exit 1
fi
read -r a b <<<"$pair"
BORVANE_TWIN_FOLDERS="$(winpath "$a")|$(winpath "$b")" bash "$wine_run" "$session" --end-mark "$@"
