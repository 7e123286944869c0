#!/usr/bin/env bash
# The main job's looks at an installation (scripts/installed-state.sh) read what is there, take
# only a missing key for an answer, and fail, saying why, when the look could not be made: its
# reader did not start, or did not reach its own end.
#   installed_state_test.sh REPO SESSION_DIR BIN WORK_DIR   (BORVANE_LAUNCHER: the launcher)
set -u -o pipefail
repo=$1 session=$2 real_bin=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
work=$(cd "$work" && pwd)
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
run() { bash "$repo/scripts/wine-run.sh" "$session" "$@" </dev/null | tr -d '\r'; }
tool() { run --end-mark "$@"; }
prefix=$session/prefix job=$work/job
mkdir -p "$job"
. "$repo/scripts/installed-state.sh"

# The real reader: the subkeys and a value of a key that every prefix has; a missing key is
# nothing and no failure; a key without the value fails.
bin=$real_bin
version='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion'
status=0; keys=$(read_key "$version" 2>"$work/err") || status=$?
[ $status = 0 ] || fail "read_key $version: status $status: $(cat "$work/err")"
grep -qxF "$version\\Explorer" <<<"$keys" || fail "read_key $version lists no Explorer: $keys"
status=0; value=$(read_key "$version" ProgramFilesDir 2>"$work/err") || status=$?
[ "$status:$value" = '0:C:\Program Files' ] || fail "ProgramFilesDir: status $status, '$value'"
status=0; value=$(read_key "$version\\No Such Key" 2>"$work/err") || status=$?
[ "$status:$value" = 2: ] || fail "a missing key: status $status, '$value': $(cat "$work/err")"
status=0; value=$(uninstall_string 'Software\Borvane\No Such Product' 2>"$work/err") || status=$?
[ "$status:$value" = 0: ] || fail "uninstall_string of a missing key: status $status, '$value'"
status=0; value=$(uninstall_string 'Software\Microsoft\Windows\CurrentVersion' 2>"$work/err") || status=$?
[ $status = 1 ] && grep -q 'could not read the registry key' "$work/err" ||
  fail "uninstall_string of a key without the value: status $status, '$value': $(cat "$work/err")"
status=0; snapshot "$work/snapshot" 2>"$work/err" || status=$?
[ $status = 0 ] || fail "snapshot with the real reader: status $status: $(cat "$work/err")"
grep -qxF ./users "$work/snapshot" || fail "the snapshot lists no ./users of drive C:"

# Readers that cannot look: none at all (it never starts), and a program that ends with exit
# code 0 without reaching its own end (what Wine reports for a reader killed by a signal).
while IFS='|' read -r name said make; do
  bin=$work/$name
  mkdir -p "$bin"
  eval "$make"
  status=0; snapshot "$work/snapshot-$name" 2>"$work/err" || status=$?
  echo "-- $name:"; cat "$work/err"
  [ $status != 0 ] || fail "$name: the snapshot did not fail"
  grep -q 'could not read the registry key HKEY_LOCAL_MACHINE' "$work/err" || fail "$name: the failed read not said"
  grep -q "wine-run.sh: .*read_key.exe $said" "$work/err" || fail "$name: the reason ('$said') not said"
  [ ! -e "$work/snapshot-$name" ] || fail "$name: a snapshot was written"
done <<EOT
missing|did not start|:
unfinished|did not finish|cp "$real_bin/../examples/sample/product/hello.exe" "$real_bin/../examples/sample/product/greet.dll" "\$bin/" && mv "\$bin/hello.exe" "\$bin/read_key.exe"
EOT

if [ $failures -ne 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "all cases passed"
