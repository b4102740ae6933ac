#!/usr/bin/env bash
# Cross-builds the 32-bit Windows game, its tests and its zip into build-win32/.
# The .exe is build-win32/hollenby.exe, the download build-win32/hollenby-<version>-win32.zip.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage-timer.sh
build=build-win32

configure() {
  local options deps
  options="$(scripts/windows-deps.sh "$build")" || return 1
  read -r -a deps <<<"$options"
  # The tests run under Wine, and list themselves when CTest runs rather than at build time.
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "${deps[@]}" \
    -DHOLLENBY_LANGUAGES="${HOLLENBY_LANGUAGES:-all}" \
    -DCMAKE_CROSSCOMPILING_EMULATOR=wine -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
    --no-warn-unused-cli >/dev/null || return 1
}

stage "packages" bash -c 'scripts/setup.sh && scripts/setup-windows.sh' || exit 1
stage "SDL2 and GTest for Windows, configure" configure || exit 1
stage "game and tests" cmake --build "$build" -j "${JOBS:-$(nproc)}" || exit 1
stage "zip" bash -c "cd $build && cpack -G ZIP >/dev/null" || exit 1
echo "Built $build/hollenby.exe and $(ls "$build"/hollenby-*-win32.zip)"
stage_report "Windows build steps"
