#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian machine (run as root),
# then builds libbz2 from Debian's bzip2 source package for both Windows targets.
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
  if [ ! -d "$deps_dir/src/bzip2" ]; then
    as_root mkdir -p "$deps_dir/src"
    tmp=$(mktemp -d)
    (cd "$tmp" && apt-get source -qq --download-only bzip2 >/dev/null 2>&1 || apt-get source -qq bzip2 >/dev/null)
    (cd "$tmp" && { ls -d bzip2-*/ >/dev/null 2>&1 || dpkg-source -x --no-check ./*.dsc >/dev/null; })
    dir=$(cd "$tmp" && ls -d bzip2-*/ | head -n1)
    as_root rm -rf "$deps_dir/src/bzip2"
    as_root cp -r "$tmp/$dir" "$deps_dir/src/bzip2"
    rm -rf "$tmp"
  fi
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
echo "dependencies ready"
