# What the main job reads of an installation: the product's Uninstall key and what the
# installation can touch. Sourced, with these set: session (the Wine session's folder, for
# wine-run.sh), prefix (its Wine prefix), bin (the build's programs) and job (a folder for the
# readers' notes), the function tool (wine-run.sh with --end-mark) and the shell option pipefail.
# Every look is checked: a look that could not be made fails, with its reason on the standard
# error; only a key that does not exist is an answer (nothing).

# read_key KEY [VALUE]: the subkeys of KEY (or the text of its value VALUE), with status 0;
# status 2 and nothing when KEY does not exist; status 1, after saying why, when the key could not
# be read (the tool did not start or did not finish, or the system refused).
read_key() {
  local status=0
  tool "$bin/read_key.exe" "$@" 2>"$job/read_key.err" || status=$?
  [ $status -eq 2 ] && grep -q '^wine-run.sh: .* exit code 0x00000002 ' "$job/read_key.err" && return 2
  [ $status -eq 0 ] && return 0
  echo "could not read the registry key $1 ${2:-}:" >&2
  sed 's/^/  /' "$job/read_key.err" >&2
  return 1
}
# uninstall_string KEY: the uninstaller that the product's Uninstall key KEY (a path below the
# root) names, of the machine, else of the user; nothing when neither root has the key.
uninstall_string() {
  local root status
  for root in HKEY_LOCAL_MACHINE HKEY_CURRENT_USER; do
    status=0
    read_key "$root\\$1" UninstallString | tr -d '"' || status=$?
    [ $status -eq 2 ] || return $status
  done
}

# What the installation can touch outside the Wine system folder: files and folders of drive C:
# (temporary files aside) and of the desktop, and the products in the list of installed programs.
# Written to a file, each look checked: a look that failed fails the job.
snapshot() {
  local out=$1 root status
  : >"$out.tmp" || return 1
  (cd "$prefix/drive_c" && find . -path ./windows -prune -o -path '*/Temp' -prune -o -print) \
    >>"$out.tmp" || { echo "could not list drive C: of $prefix" >&2; return 1; }
  # The desktop is a link out of the prefix.
  local desktop
  for desktop in "$prefix/drive_c/users"/*/Desktop; do
    [ -e "$desktop" ] || continue
    (cd "$prefix/drive_c/users" && find -L "./${desktop#"$prefix/drive_c/users/"}" -maxdepth 1 -print) \
      >>"$out.tmp" || { echo "could not list $desktop" >&2; return 1; }
  done
  for root in HKEY_LOCAL_MACHINE HKEY_CURRENT_USER; do
    status=0
    read_key "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" >>"$out.tmp" || status=$?
    [ $status -eq 0 ] || [ $status -eq 2 ] || return 1
  done
  LC_ALL=C sort "$out.tmp" >"$out" && rm -f "$out.tmp"
}
