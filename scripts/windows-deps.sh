#!/usr/bin/env bash
# Builds the libraries the Windows build links, static for i686, into build-win32/deps/ and
# prints the two CMake options that point at them. Each is kept, keyed on its own version, the
# compiler's and the toolchain file's contents, and rebuilt only when one of them changes:
#   SDL2    from Debian's libsdl2 source package (Debian ships no mingw SDL2), fetched through a
#           private deb-src list; the system's apt configuration is left as it is;
#   GTest   from the googletest package's sources in /usr/src/googletest.
# Usage: scripts/windows-deps.sh [BUILD_DIR]   (default build-win32)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-win32}")"
deps="$build/deps"
toolchain="$root/cmake/mingw-i686.cmake"
jobs="${JOBS:-$(nproc)}"
mkdir -p "$deps"

log() { echo "windows-deps: $*" >&2; }

compiler="$(dpkg-query -W -f='${Version}' g++-mingw-w64-i686-posix)"
compiler="$compiler-$(sha256sum "$toolchain" | cut -c1-12)"  # the flags count too

# --- Debian's SDL2 source, through apt options that point only inside the build tree ---------
apt_dir="$deps/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
  >"$apt_dir/sources.list"
apt_opts=(
  -o Dir::Etc::SourceList="$apt_dir/sources.list"
  -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
  -o Dir::State::Lists="$apt_dir/lists"
  -o Dir::Cache="$apt_dir/cache"
  -o Dir::Cache::pkgcache="" -o Dir::Cache::srcpkgcache=""
  -o APT::Sandbox::User=root  # the folders are root's own build tree
  -qq
)
sdl_version() { apt-cache "${apt_opts[@]}" showsrc libsdl2 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1 || true; }
sdl_prefix_for() { echo "$deps/sdl2-$1-mingw-$compiler"; }

# The index kept from the last build names the version; a build to come reads it afresh first.
sdl="$(sdl_version)"
if [ -z "$sdl" ] || [ ! -f "$(sdl_prefix_for "$sdl")/.built" ]; then
  log "reading the libsdl2 source index"
  apt-get "${apt_opts[@]}" update
  sdl="$(sdl_version)"
fi
[ -n "$sdl" ] || { log "no libsdl2 source package in the index"; exit 1; }
sdl_prefix="$(sdl_prefix_for "$sdl")"

if [ -f "$sdl_prefix/.built" ]; then
  log "SDL2 $sdl: cached"
else
  log "SDL2 $sdl: fetching and building (compiler $compiler)"
  start=$SECONDS
  src="$deps/src/sdl2-$sdl"
  rm -rf "$src" "$sdl_prefix"
  mkdir -p "$src"
  # apt checks the files against the signed index before unpacking them.
  (cd "$src" && apt-get "${apt_opts[@]}" source "libsdl2=$sdl" >/dev/null)
  tree="$(find "$src" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*' | head -1)"
  [ -n "$tree" ] || { log "apt-get source gave no libsdl2 tree"; exit 1; }
  cmake -S "$tree" -B "$src/build" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$sdl_prefix" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >"$src/configure.log" \
    || { cat "$src/configure.log" >&2; exit 1; }
  cmake --build "$src/build" -j "$jobs" >"$src/build.log" || { tail -50 "$src/build.log" >&2; exit 1; }
  cmake --install "$src/build" >/dev/null
  touch "$sdl_prefix/.built"
  rm -rf "$src"
  log "SDL2 $sdl: built in $((SECONDS - start)) s"
fi

# --- GoogleTest from the installed sources --------------------------------------------------
gtest="$(dpkg-query -W -f='${Version}' googletest)"
gtest_prefix="$deps/gtest-$gtest-mingw-$compiler"
if [ -f "$gtest_prefix/.built" ]; then
  log "GTest $gtest: cached"
else
  log "GTest $gtest: building"
  start=$SECONDS
  rm -rf "$deps/src/gtest" "$gtest_prefix"
  cmake -S /usr/src/googletest -B "$deps/src/gtest" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest_prefix" >"$deps/gtest-configure.log" \
    || { cat "$deps/gtest-configure.log" >&2; exit 1; }
  cmake --build "$deps/src/gtest" -j "$jobs" >/dev/null
  cmake --install "$deps/src/gtest" >/dev/null
  touch "$gtest_prefix/.built"
  rm -rf "$deps/src/gtest" "$deps/gtest-configure.log"
  log "GTest $gtest: built in $((SECONDS - start)) s"
fi

# Builds under older keys are of no more use.
find "$deps" -mindepth 1 -maxdepth 1 -type d \( -name 'sdl2-*' -o -name 'gtest-*' \) \
  ! -path "$sdl_prefix" ! -path "$gtest_prefix" -exec rm -rf {} +
rm -rf "$deps/src"

echo "-DSDL2_DIR=$sdl_prefix/lib/cmake/SDL2 -DGTest_DIR=$gtest_prefix/lib/cmake/GTest"
