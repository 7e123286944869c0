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


# What the installation can touch outside the Wine system folder: files and folders of drive C:
# (temporary files aside) and of the desktop, and the products in the list of installed programs.
prefix=$session/prefix
snapshot() {
  {
    (cd "$prefix/drive_c" && find . -path ./windows -prune -o -path '*/Temp' -prune -o -print | sort)
    # The desktop is a link out of the prefix.
    (cd "$prefix/drive_c/users" && find -L ./*/Desktop -maxdepth 1 -print 2>/dev/null | sort)
    for root in HKLM HKCU; do
      run reg query "$root\Software\Microsoft\Windows\CurrentVersion\Uninstall" 2>/dev/null |
        grep -i 'Uninstall\\' || true
    done
  } | LC_ALL=C sort
}
# The uninstaller deletes itself and its folder last, through a batch file that runs on after it.
wait_until_gone() {
  for _ in $(seq 1 100); do [ -e "$1" ] || return 0; sleep 0.2; done
  return 1
}
uninstall_string() {
  local root
  for root in HKLM HKCU; do
    run reg query "$root\Software\Microsoft\Windows\CurrentVersion\Uninstall\Hello Sample" \
      /v UninstallString 2>/dev/null |
      sed -n "s/^[[:space:]]*UninstallString[[:space:]]*REG_SZ[[:space:]]*//p" | tr -d '"' || true
  done | head -n 1
}

echo
echo "== Removal of the silent installation"
run "$bin/walk_wizard.exe" /uninstall "$uninstaller"
wait_until_gone "$folder" || { echo "the silent installation's folder is still there" >&2; exit 1; }

echo
echo "== Installation of the sample through its wizard"
target='C:\Hello Sample by Wizard'
rm -rf "$prefix/drive_c/Hello Sample by Wizard"   # what an interrupted earlier run left there
rm -f "$build"/screenshots/wizard-*.png
before=$(snapshot)
status=0
run "$bin/walk_wizard.exe" "$(winpath "$sample/installer/HelloSetup.exe")" "$target" wizard || status=$?
[ "$status" -eq 0 ] || { echo "the wizard's installation ended with exit code $status" >&2; exit 1; }
uninstaller=$(uninstall_string)
[ -n "$uninstaller" ] || { echo "no Uninstall key was written" >&2; exit 1; }
folder=$(run winepath -u "${uninstaller%\\*}")
echo "Installed into $target ($folder):"
(cd "$folder" && find . -type f -printf '  %P  %s bytes\n' | sort)
echo "Everything the installation added:"
LC_ALL=C comm -13 <(printf '%s\n' "$before") <(snapshot) | sed 's/^/  /'
echo "Screenshots of the pages: $build/screenshots/wizard-*.png"
ls "$build"/screenshots/wizard-*.png | sed 's/^/  /'

echo
echo "== Removal through the uninstaller"
run "$bin/walk_wizard.exe" /uninstall "$uninstaller"
wait_until_gone "$folder" || true   # what is left is listed below
left=$(LC_ALL=C comm -3 <(printf '%s\n' "$before") <(snapshot))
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
