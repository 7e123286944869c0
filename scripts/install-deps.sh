#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian machine (run as root),
# then builds libbz2 from Debian's bzip2 source package and zlib's decoder for the installation
# program from Debian's zlib source package, for both Windows targets.
# Idempotent: a second run only checks and returns.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
deps_dir=${BORVANE_DEPS:-/opt/borvane-deps}

packages=(cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
          libz-mingw-w64-dev googletest wine wine64 xvfb xauth x11-apps imagemagick
          dpkg-dev file fonts-liberation python3)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

src_list=/etc/apt/sources.list.d/borvane-src.sources
src_list_old=/etc/apt/sources.list.d/borvane-src.list
need_update=0
if [ ! -f "$src_list" ] && [ ! -f "$src_list_old" ]; then
  # deb-src entries for the same Debian archive the machine already uses
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$src_list" >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | as_root tee "$src_list_old" >/dev/null
  fi
  need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ $need_update = 1 ]; then
  export DEBIAN_FRONTEND=noninteractive
  as_root apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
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
