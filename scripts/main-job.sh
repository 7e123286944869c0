#!/usr/bin/env bash
# The main job: builds everything, starts each program once under Wine, builds the sample
# product's installation program from its project file, checks it, installs the sample silently
# and removes it again, then installs it by walking its wizard like a person (walk_wizard: each
# page found by its controls, Next clicked, the licence accepted, a folder typed), shows what was
# installed, runs the uninstaller and shows that nothing is left:
#   build/examples/sample/Sample.qpj                 the project (made by make_sample_project)
#   build/examples/sample/installer/HelloSetup.exe   the installation program
#   build/examples/sample/installer/HelloParts.exe   the same, its data in 64 KB parts (.D01, ...)
#   build/examples/sample/installer/HelloSilent.exe  HelloSetup.exe marked to install silently
#   build/screenshots/wizard-NN-KIND.png             a screenshot of every wizard page
# The Windows programs run in a Wine session of their own (build/main-job) with an Xvfb display,
# so that the sample project carries the wizard template captured from real dialogs.
# No step passes by its exit code alone: a Windows program killed by a signal may end with exit
# code 0. The project's own tools are run with --end-mark (wine-run.sh: they must reach their own
# end); every other step is judged by what it wrote: the builder's installers by checkpackage, an
# installation by its files and its Uninstall key, each registry read by the key's own line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build=${BUILD_DIR:-build}
ctest --test-dir "$build" --output-on-failure -R '^start_'

build=$(cd "$build" && pwd)
bin=$build/bin
sample=$build/examples/sample
session=$build/main-job
# Every Windows program is started by the build's launcher (see wine-run.sh).
export BORVANE_LAUNCHER=$bin/launcher.exe
# The session is this job's alone: what an earlier job that was killed left of it running is
# stopped by the start; a job that still runs it is left alone (the start fails, saying so). A
# start that fails leaves nothing of its own running.
bash scripts/wine-session.sh start "$session"
trap 'bash scripts/wine-session.sh stop "$session"' EXIT
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
# A step's standard output passes through tr; its standard error (the program's, wine-run.sh's
# lines) follows once all of that has been passed on, so that no line of the one lands inside a
# line of the other on a shared log. wine-run.sh ends the last line of each.
run() {
  local status=0
  bash scripts/wine-run.sh "$session" "$@" </dev/null 2>"$session/step.err" | tr -d '\r' || status=$?
  tr -d '\r' <"$session/step.err" >&2
  return $status
}
# A tool of the project's: it must reach its own end, whatever its exit code.
tool() { run --end-mark "$@"; }
fail() { echo "main job: $*" >&2; exit 1; }
job=$session/job
mkdir -p "$job"
prefix=$session/prefix
. scripts/installed-state.sh

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Hello Sample'
# check_installed UNINSTALLER: the folder of the uninstaller that the Uninstall key names holds
# the uninstaller and every file of the product, byte for byte, and is listed; sets $folder.
check_installed() {
  [ -n "$1" ] || fail "the Uninstall key names no uninstaller"
  folder=$(run winepath -u "${1%\\*}") || fail "winepath could not convert ${1%\\*}"
  [ -n "$folder" ] && [ -d "$folder" ] || fail "no installed folder at '${1%\\*}' ('$folder')"
  local file
  [ -f "$folder/${1##*\\}" ] || fail "the uninstaller ${1##*\\} is not in $folder"
  for file in "$sample/product"/*; do
    cmp -s "$file" "$folder/${file##*/}" || fail "${file##*/} was not installed as it stands in $sample/product"
  done
  echo "Installed into ${1%\\*} ($folder):"
  (cd "$folder" && find . -type f -printf '  %P  %s bytes\n' | sort)
}

echo
echo "== Sample project"
rm -f "$sample/Sample.qpj"
tool "$bin/make_sample_project.exe" "$(winpath "$sample/product")" "$(winpath "$sample/Sample.qpj")"
[ -s "$sample/Sample.qpj" ] || fail "make_sample_project wrote no $sample/Sample.qpj"
echo
echo "== Unattended build in the builder's window"
mkdir -p "$sample/installer"
# Nothing of an earlier run counts for this one.
rm -f "$sample/installer"/Hello*
run "$bin/Borvane.exe" /B "$(winpath "$sample/Sample.qpj")" /O "$(winpath "$sample/installer/HelloSetup.exe")"
[ -f "$sample/installer/HelloSetup.exe" ] || fail "Borvane.exe /B wrote no $sample/installer/HelloSetup.exe"
echo "Borvane.exe /B wrote $sample/installer/HelloSetup.exe ($(stat -c %s "$sample/installer/HelloSetup.exe") bytes)"
echo
echo "== Package check"
tool "$bin/checkpackage.exe" "$(winpath "$sample/installer/HelloSetup.exe")" "$(winpath "$sample/Sample.qpj")"
echo
echo "== Build log with a maximum part size of 64 KB"
tool "$bin/buildproject.exe" "$(winpath "$sample/Sample.qpj")" "$(winpath "$sample/installer/HelloParts.exe")" /P 64
echo
echo "== Package check"
tool "$bin/checkpackage.exe" "$(winpath "$sample/installer/HelloParts.exe")" "$(winpath "$sample/Sample.qpj")"

echo
echo "== Silent installation of the sample"
tool "$bin/make_silent.exe" "$(winpath "$sample/installer/HelloSetup.exe")" "$(winpath "$sample/installer/HelloSilent.exe")"
[ -f "$sample/installer/HelloSilent.exe" ] || fail "make_silent wrote no HelloSilent.exe"
status=0
run "$sample/installer/HelloSilent.exe" || status=$?
echo "HelloSilent.exe ended with exit code $status"
[ "$status" -eq 0 ] || exit 1
uninstaller=$(uninstall_string "$uninstall_key") || exit 1
[ -n "$uninstaller" ] || fail "no Uninstall key was written"
echo "Registered as: $uninstall_key"
echo "Uninstaller:   $uninstaller"
check_installed "$uninstaller"


# The uninstaller deletes itself and its folder last, through a batch file that runs on after it.
wait_until_gone() {
  for _ in $(seq 1 100); do [ -e "$1" ] || return 0; sleep 0.2; done
  return 1
}

echo
echo "== Removal of the silent installation"
tool "$bin/walk_wizard.exe" /uninstall "$uninstaller"
wait_until_gone "$folder" || fail "the silent installation's folder is still there"

echo
echo "== Installation of the sample through its wizard"
target='C:\Hello Sample by Wizard'
rm -rf "$prefix/drive_c/Hello Sample by Wizard"   # what an interrupted earlier run left there
rm -f "$build"/screenshots/wizard-*.png
snapshot "$job/before" || fail "could not look at drive C: and the list of installed programs"
tool "$bin/walk_wizard.exe" "$(winpath "$sample/installer/HelloSetup.exe")" "$target" wizard
uninstaller=$(uninstall_string "$uninstall_key") || exit 1
[ -n "$uninstaller" ] || fail "no Uninstall key was written"
[ "${uninstaller%\\*}" = "$target" ] || fail "the wizard installed into ${uninstaller%\\*}, not into $target"
check_installed "$uninstaller"
snapshot "$job/installed" || fail "could not look at drive C: and the list of installed programs"
echo "Everything the installation added:"
LC_ALL=C comm -13 "$job/before" "$job/installed" | sed 's/^/  /'
echo "Screenshots of the pages: $build/screenshots/wizard-*.png"
ls "$build"/screenshots/wizard-*.png | sed 's/^/  /'

echo
echo "== Removal through the uninstaller"
tool "$bin/walk_wizard.exe" /uninstall "$uninstaller"
wait_until_gone "$folder" || true   # what is left is listed below
snapshot "$job/after" || fail "could not look at drive C: and the list of installed programs"
left=$(LC_ALL=C comm -3 "$job/before" "$job/after")
if [ -n "$left" ]; then
  echo "left behind or changed:" >&2
  printf '%s\n' "$left" | sed 's/^/  /' >&2
  exit 1
fi
echo "Nothing is left: drive C: and the list of installed programs are as before the installation."

echo
for setup in HelloSetup HelloParts; do
  echo "Installation program: $sample/installer/$setup.exe"
  volumes=$(ls "$sample/installer/$setup".D[0-9][0-9] 2>/dev/null || true)
  echo "  volume files: ${volumes:-none}" | sed '2,$s/^/                /'
done
