#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian machine (run as root),
# then builds libbz2 from Debian's bzip2 source package and zlib's decoder for the installation
# program from Debian's zlib source package, for both Windows targets.
# Idempotent: a second run only checks and returns.
# Runs one at a time: a second run started meanwhile (scripts/main-job.sh and scripts/test.sh
# started at once) says that it waits and goes on once the first has ended. Every apt-get call
# waits for apt's locks that another program holds (an apt-get, the machine's own updates at
# boot), saying once which lock and holder, for up to BORVANE_APT_WAIT seconds (900) in all;
# then it fails naming the holder. apt's folders are those that its configuration names
# (APT_CONFIG).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
deps_dir=${BORVANE_DEPS:-/opt/borvane-deps}
apt_wait=${BORVANE_APT_WAIT:-900}

packages=(cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
          libz-mingw-w64-dev googletest wine wine64 xvfb xauth x11-apps imagemagick
          dpkg-dev file fonts-liberation python3)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

eval "$(apt-config shell apt_state Dir::State/d apt_parts Dir::Etc::sourceparts/d apt_list Dir::Etc::sourcelist/f \
                         dpkg_status Dir::State::status/f)"

# One run at a time, by a lock beside apt's own state (the apt that the run drives): held on
# descriptor 9 until the run ends, also when it is killed. apt-get runs without it (9<&-), so that
# nothing that apt starts keeps it.
run_lock=${apt_state}borvane-install-deps.lock
[ -e "$run_lock" ] || as_root touch "$run_lock"
exec 9<"$run_lock"
if ! flock -n 9; then
  echo "install-deps.sh: waits for another run of install-deps.sh to end (it holds $run_lock)" >&2
  flock 9
fi

# Says on the standard error, the first time in a call of apt_get, that it waits for apt's lock,
# with apt's MESSAGE naming the lock and its holder, and keeps MESSAGE in the file HELD (the last
# holder seen):  note_held HELD MESSAGE
note_held() {
  [ -s "$1" ] || echo "install-deps.sh: waits up to $apt_wait s (BORVANE_APT_WAIT) for apt's lock, which another program holds: $2" >&2
  printf '%s\n' "$2" >"$1"
}

# Passes apt-get's standard output on, but for the lines "Waiting for cache lock: MESSAGE..."
# that apt prints while it waits for dpkg's locks, which go to note_held:  apt_waits HELD
apt_waits() {
  local line
  while IFS= read -r line; do
    case $line in
      "Waiting for cache lock: "*) line=${line#Waiting for cache lock: }; note_held "$1" "${line%...}" ;;
      *) printf '%s\n' "$line" ;;
    esac
  done
}

# Runs apt-get ARGS as root, waiting for apt's locks that another program holds up to apt_wait
# seconds in all. apt waits by itself for dpkg's locks (DPkg::Lock::Timeout; it says so only
# without -qq); the lists' and the archives' locks it does not wait for, so the call is made
# again, a second later, while apt says that it could not get one. Past the limit it fails,
# naming the last holder; any other failure, also one without a holder named (a lock file that
# cannot be opened), is apt's, passed on with its status.
apt_get() {
  local deadline=$((SECONDS + apt_wait)) err held status left msg
  err=$(mktemp) held=$(mktemp)
  while :; do
    left=$((deadline - SECONDS)); [ $left -gt 0 ] || left=0
    status=0
    as_root apt-get -o DPkg::Lock::Timeout=$left "$@" 2>"$err" 9<&- | apt_waits "$held" || status=$?
    msg=$(sed -n 's/^E: \(Could not get lock .*\)$/\1/p' "$err" | head -n1)
    [ $status = 0 ] || [ -z "$msg" ] || note_held "$held" "$msg"
    if [ $status = 0 ] || [ ! -s "$held" ] ||
       ! grep -q -e '^E: Could not get lock ' -e '^E: Unable to acquire the dpkg frontend lock ' \
         -e '^E: Unable to lock the administration directory ' "$err"; then
      cat "$err" >&2
      rm -f "$err" "$held"
      return $status
    fi
    if [ $SECONDS -ge $deadline ]; then
      echo "install-deps.sh: apt's lock is still held after $apt_wait s (BORVANE_APT_WAIT): $(cat "$held")" >&2
      rm -f "$err" "$held"
      return 1
    fi
    sleep 1
  done
}

# Missing from the packages that apt installs into (its dpkg's folder).
missing=()
for p in "${packages[@]}"; do
  dpkg-query --admindir="$(dirname "$dpkg_status")" -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

src_list=${apt_parts}borvane-src.sources
src_list_old=${apt_parts}borvane-src.list
need_update=0
if [ ! -f "$src_list" ] && [ ! -f "$src_list_old" ]; then
  # deb-src entries for the same Debian archive the machine already uses
  if [ -f "${apt_parts}debian.sources" ]; then
    sed 's/^Types: deb$/Types: deb-src/' "${apt_parts}debian.sources" | as_root tee "$src_list" >/dev/null
  elif [ -f "$apt_list" ]; then
    grep -E '^deb ' "$apt_list" | sed 's/^deb /deb-src /' | as_root tee "$src_list_old" >/dev/null
  fi
  need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ $need_update = 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  # -q, not -qq: apt says that it waits for dpkg's locks only then.
  apt_get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

# Unpacks Debian's source package $1 into $deps_dir/src/$1, once. The version apt offers first;
# when the archive cannot serve its files (a security update whose files a mirror lacks), the
# other versions that the deb-src entries list, newest first.
fetch_source() {
  local pkg=$1 dest=$deps_dir/src/$1 tmp v dir
  [ -d "$dest" ] && return 0
  as_root mkdir -p "$deps_dir/src"
  tmp=$(mktemp -d)
  for v in "" $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -u -r -V); do
    (cd "$tmp" && apt-get source -qq --download-only "$pkg${v:+=$v}" >/dev/null 2>&1) && break
    rm -rf "${tmp:?}"/*
  done
  ls "$tmp"/*.dsc >/dev/null 2>&1 || { echo "cannot fetch Debian's $pkg source package" >&2; exit 1; }
  (cd "$tmp" && dpkg-source -x --no-check ./*.dsc >/dev/null)
  dir=$(cd "$tmp" && ls -d */ | head -n1)
  as_root rm -rf "$dest"
  as_root cp -r "$tmp/$dir" "$dest"
  rm -rf "$tmp"
}

# libbz2 for both targets, from Debian's source package, with the library's stdio parts left out.
# Each function and table in its own section and no unwind tables, so that the installer stub's
# linker can drop what it does not call (the compressor): without the second, the unwind data
# keeps every function alive. The files that the installer stub links (the decompressor, the
# library's interface and its Huffman tables) are optimised for size, the compressor for speed.
# A library built with other flags is built again. Its folder is named for this way of building
# it, so that checkouts on one machine that expect the earlier build keep theirs.
bz_sources=(blocksort.c huffman.c crctable.c randtable.c compress.c decompress.c bzlib.c)
bz_small_sources=" huffman.c decompress.c bzlib.c "
bz_common="-DBZ_NO_STDIO -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -fno-unwind-tables"
bz_flags="-O2 $bz_common; -Os for$bz_small_sources"
for target in x86_64 i686; do
  out="$deps_dir/libbz2-$target"
  [ -f "$out/lib/libbz2.a" ] && [ -f "$out/include/bzlib.h" ] &&
    [ "$(cat "$out/flags" 2>/dev/null)" = "$bz_flags" ] && continue
  fetch_source bzip2
  build=$(mktemp -d)
  for f in "${bz_sources[@]}"; do
    case $bz_small_sources in *" $f "*) level=-Os ;; *) level=-O2 ;; esac
    "$target-w64-mingw32-gcc-posix" $level $bz_common -c "$deps_dir/src/bzip2/$f" -o "$build/${f%.c}.o"
  done
  as_root mkdir -p "$out/lib" "$out/include"
  "$target-w64-mingw32-ar" rcs "$build/libbz2.a" "$build"/*.o
  as_root cp "$build/libbz2.a" "$out/lib/"
  as_root cp "$deps_dir/src/bzip2/bzlib.h" "$out/include/"
  echo "$bz_flags" | as_root tee "$out/flags" >/dev/null
  rm -rf "$build"
  echo "built libbz2 for $target in $out"
done

# zlib's decoder for the installation program, from Debian's zlib source package: only what
# inflate needs for the zlib stream format (the builder and the tests keep Debian's prebuilt
# libz.a, which also compresses). Without gzip support (NO_GZIP) inflate checks only Adler-32
# sums, so no CRC-32 code or tables come along. Built for size, each function and table in its
# own section and without unwind tables, for the same reasons as libbz2 above; a library built
# with other flags is built again.
z_sources=(inflate.c inftrees.c inffast.c adler32.c zutil.c)
z_flags="-Os -DNO_GZIP -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -fno-unwind-tables"
for target in x86_64 i686; do
  out="$deps_dir/zlib-inflate-os-nogzip-$target"
  [ -f "$out/lib/libzinflate.a" ] && [ -f "$out/include/zlib.h" ] && [ -f "$out/include/zconf.h" ] &&
    [ "$(cat "$out/flags" 2>/dev/null)" = "$z_flags" ] && continue
  fetch_source zlib
  build=$(mktemp -d)
  for f in "${z_sources[@]}"; do
    "$target-w64-mingw32-gcc-posix" $z_flags -c "$deps_dir/src/zlib/$f" -o "$build/${f%.c}.o"
  done
  as_root mkdir -p "$out/lib" "$out/include"
  "$target-w64-mingw32-ar" rcs "$build/libzinflate.a" "$build"/*.o
  as_root cp "$build/libzinflate.a" "$out/lib/"
  as_root cp "$deps_dir/src/zlib/zlib.h" "$deps_dir/src/zlib/zconf.h" "$out/include/"
  echo "$z_flags" | as_root tee "$out/flags" >/dev/null
  rm -rf "$build"
  echo "built zlib's decoder for $target in $out"
done
echo "dependencies ready"
