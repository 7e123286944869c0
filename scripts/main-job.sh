#!/usr/bin/env bash
# The main job: builds everything, starts each program once under Wine, builds the sample
# product's installation program from its project file, checks it, then installs the sample
# silently and shows what was installed:
#   build/examples/sample/Sample.qpj                 the project (made by make_sample_project)
#   build/examples/sample/installer/HelloSetup.exe   the installation program
#   build/examples/sample/installer/HelloParts.exe   the same, its data in 64 KB parts (.D01, ...)
#   build/examples/sample/installer/HelloSilent.exe  HelloSetup.exe marked to install silently
# The Windows programs run in a Wine session of their own (build/main-job) with an Xvfb display,
# so that the sample project carries the wizard template captured from real dialogs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
build=${BUILD_DIR:-build}
ctest --test-dir "$build" --output-on-failure -R '^start_'

build=$(cd "$build" && pwd)
bin=$build/bin
sample=$build/examples/sample
session=$build/main-job
bash scripts/wine-session.sh start "$session"
trap 'bash scripts/wine-session.sh stop "$session"' EXIT
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
run() { bash scripts/wine-run.sh "$session" "$@" </dev/null | tr -d '\r'; }

echo
echo "== Sample project"
run "$bin/make_sample_project.exe" "$(winpath "$sample/product")" "$(winpath "$sample/Sample.qpj")"
echo
echo "== Unattended build in the builder's window"
mkdir -p "$sample/installer"
rm -f "$sample/installer/HelloSetup.exe"
run "$bin/Borvane.exe" /B "$(winpath "$sample/Sample.qpj")" /O "$(winpath "$sample/installer/HelloSetup.exe")"
echo "Borvane.exe /B wrote $sample/installer/HelloSetup.exe ($(stat -c %s "$sample/installer/HelloSetup.exe") bytes)"
echo
echo "== Package check"
run "$bin/checkpackage.exe" "$(winpath "$sample/installer/HelloSetup.exe")" "$(winpath "$sample/Sample.qpj")"
echo
echo "== Build log with a maximum part size of 64 KB"
run "$bin/buildproject.exe" "$(winpath "$sample/Sample.qpj")" "$(winpath "$sample/installer/HelloParts.exe")" /P 64
echo
echo "== Package check"
run "$bin/checkpackage.exe" "$(winpath "$sample/installer/HelloParts.exe")" "$(winpath "$sample/Sample.qpj")"

echo
echo "== Silent installation of the sample"
run "$bin/make_silent.exe" "$(winpath "$sample/installer/HelloSetup.exe")" "$(winpath "$sample/installer/HelloSilent.exe")"
status=0
run "$sample/installer/HelloSilent.exe" || status=$?
echo "HelloSilent.exe ended with exit code $status"
[ "$status" -eq 0 ] || exit 1
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Hello Sample'
uninstaller=$(run reg query "$key" /v UninstallString 2>/dev/null |
  sed -n "s/^[[:space:]]*UninstallString[[:space:]]*REG_SZ[[:space:]]*//p" | tr -d '"')
if [ -z "$uninstaller" ]; then
  key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Hello Sample'
  uninstaller=$(run reg query "$key" /v UninstallString 2>/dev/null |
    sed -n "s/^[[:space:]]*UninstallString[[:space:]]*REG_SZ[[:space:]]*//p" | tr -d '"')
fi
[ -n "$uninstaller" ] || { echo "no Uninstall key was written" >&2; exit 1; }
folder=$(run winepath -u "${uninstaller%\\*}")
echo "Registered as: $key"
echo "Uninstaller:   $uninstaller"
echo "Installed into ${uninstaller%\\*} ($folder):"
(cd "$folder" && find . -type f -printf '  %P  %s bytes\n' | sort)

echo
for setup in HelloSetup HelloParts; do
  echo "Installation program: $sample/installer/$setup.exe"
  volumes=$(ls "$sample/installer/$setup".D[0-9][0-9] 2>/dev/null || true)
  echo "  volume files: ${volumes:-none}" | sed '2,$s/^/                /'
done
