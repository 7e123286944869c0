#!/usr/bin/env bash
# Checks one built program against the rules for its kind.
#   check-program.sh stub|uninstal|builder FILE [OBJDUMP]
# stub:     longer than 1019 and shorter than 199,995 bytes (Setup finds its package only when the
#           marker starts between offsets 1020 and 199,994), and no package marker inside.
# uninstal: exactly one package marker (its uninstall-data slot), followed by the u32 offset.
# all:      imports only Windows system libraries (no mingw runtime DLL).
set -euo pipefail
kind=$1 file=$2 objdump=${3:-objdump}
fail() { echo "check-program: $file: $*" >&2; exit 1; }
[ -f "$file" ] || fail "missing"

size=$(stat -c %s "$file")
# The marker: u16 0x7777 then u32 0x48295467, little-endian.
offsets=$(LC_ALL=C grep -obUaP '\x77\x77\x67\x54\x29\x48' "$file" | cut -d: -f1 || true)
count=$(printf '%s' "$offsets" | grep -c . || true)

case $kind in
  stub)
    [ "$size" -gt 1019 ] && [ "$size" -lt 199995 ] || fail "size $size is outside 1020..199994"
    [ "$count" -eq 0 ] || fail "holds the package marker at offset(s) $offsets"
    ;;
  uninstal)
    [ "$count" -eq 1 ] || fail "holds the package marker $count times (one data slot expected)"
    [ $((offsets + 10)) -le "$size" ] || fail "the marker slot at $offsets has no room for its offset"
    ;;
  builder) ;;
  *) fail "unknown kind $kind" ;;
esac

allowed=' kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll comctl32.dll comdlg32.dll ole32.dll oleaut32.dll version.dll winspool.drv winmm.dll msvcrt.dll shlwapi.dll uxtheme.dll '
while read -r dll; do
  lower=$(printf '%s' "$dll" | tr 'A-Z' 'a-z')
  case "$allowed" in *" $lower "*) ;; *) fail "imports $dll, which is not a Windows system library" ;; esac
done < <("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
exit 0
